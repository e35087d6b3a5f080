#include "platform/shared_memory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace platform {
namespace {

bool Flock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Opens (creating when needed) an object that only this user can reach; an object of the
// same name made by another user is refused rather than trusted.
int OpenOwnObject(const std::string& objectName) {
  if (objectName.size() - 1 > NAME_MAX) return -1;
  const int fd = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Held exclusively while an opener decides whether it is the creator and, if so, zeroes
// the object: flock cannot turn an exclusive lock into a shared one atomically, and no
// other opener may slip into that gap.
class OpenGuard {
 public:
  explicit OpenGuard(const std::string& objectName) : fd_(OpenOwnObject(objectName)) {
    if (fd_ >= 0 && !Flock(fd_, LOCK_EX)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenGuard(const OpenGuard&) = delete;
  OpenGuard& operator=(const OpenGuard&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size) {
  if (name.empty() || size == 0 || size > static_cast<size_t>(INT64_MAX)) return nullptr;
  const std::string escaped = EscapeFileName(name);
  OpenGuard guard("/bidi-open." + escaped);
  if (!guard.held()) return nullptr;

  const int fd = OpenOwnObject("/bidi." + escaped);
  if (fd < 0) return nullptr;
  const auto fail = [fd]() -> std::unique_ptr<SharedMemory> {
    ::close(fd);
    return nullptr;
  };

  // Whoever takes the exclusive lock at once has no other holder: it (re)creates the object.
  const bool created = Flock(fd, LOCK_EX | LOCK_NB);
  if (created) {
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail();
  } else {
    struct stat st;
    // An object smaller than asked for would fault when touched past its end.
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < size) return fail();
  }
  if (!Flock(fd, LOCK_SH)) return fail();

  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return fail();
  return std::unique_ptr<SharedMemory>(new SharedMemory(fd, data, size, created));
}

SharedMemory::~SharedMemory() {
  ::munmap(data_, size_);
  ::close(fd_);
}

}  // namespace platform
