// A forked child process for tests of machine-wide objects. The body runs in the child and
// talks to the parent over two pipes, one byte at a time; its return value is the exit code.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace platform_test {

// The id of a process that has ended (and been reaped).
inline int EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
    if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toParent_[0]);
      ::close(toChild_[1]);
      inChild_ = true;
      ::_exit(body(*this));
    }
    ::close(toParent_[1]);
    ::close(toChild_[0]);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) Kill();
    ::close(inChild_ ? toParent_[1] : toParent_[0]);
    ::close(inChild_ ? toChild_[0] : toChild_[1]);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // One byte to the other side.
  void Send(char c) {
    const int fd = inChild_ ? toParent_[1] : toChild_[1];
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
  }
  // One byte from the other side; '\0' when it has gone.
  char Receive() {
    const int fd = inChild_ ? toChild_[0] : toParent_[0];
    char c = '\0';
    return ::read(fd, &c, 1) == 1 ? c : '\0';
  }

  // The child's exit code, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  pid_t pid_ = -1;
  bool inChild_ = false;
  bool reaped_ = false;
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
};

// A name no other test run uses.
inline std::string UniqueName(const std::string& stem) {
  static int counter = 0;
  return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

inline void ClearBidiEnvironment() {
  for (const char* name : {"BIDI_ANSI_CODEPAGE", "BIDI_RUNTIME_DIR", "BIDI_PASSPHRASE",
                           "BIDI_OEM_PLUGIN", "XDG_RUNTIME_DIR"}) {
    ::unsetenv(name);
  }
}

// Runs `prepare` and then `check` in a child with none of the variables above set; the
// test fails unless `check` returns true there. Settings are read once per process, so
// the calling process must not have read them yet.
inline void InChild(const std::function<void()>& prepare, const std::function<bool()>& check) {
  ChildProcess child([&](ChildProcess&) {
    ClearBidiEnvironment();
    prepare();
    return check() ? 0 : 1;
  });
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace platform_test
