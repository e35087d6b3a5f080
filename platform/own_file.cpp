/*
 * Opens a runtime-directory file only when it turns out to be a regular file owned by the
 * effective user. It opens first, with O_NOFOLLOW and O_NONBLOCK, then checks the descriptor
 * through fstat and restores blocking mode. A failed check closes the descriptor and reports the
 * reason through `why`.
 */
#include "platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/retry_interrupted.h"

namespace platform {

int OpenOwnFile(const std::string& path, std::string* why) {
  const auto fail = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return -1;
  };
  if (!IsUsablePath(path)) return fail("not a usable path");
  // O_NONBLOCK: a FIFO put in the way must not hold the opener up.
  const int fd = RetryInterrupted([&] {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  });
  if (fd < 0) return fail(errno == ELOOP ? "it is a symbolic link" : LastErrorText());
  // Checking the opened descriptor rather than the path tests the very object that was opened.
  struct stat st;
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = LastErrorText();
  } else if (!S_ISREG(st.st_mode)) {
    problem = "it is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    problem = "it belongs to user " + std::to_string(st.st_uid);
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {  // blocking again

    problem = LastErrorText();
  }
  if (problem.empty()) return fd;
  ::close(fd);
  return fail(problem);
}

}  // namespace platform
