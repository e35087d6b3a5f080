// A machine-wide named mutex: flock(LOCK_EX) on a lock file in the runtime directory, plus
// an in-process mutex for the threads that share one object. The kernel frees the lock when
// its holder dies.
#pragma once

#include <mutex>
#include <string>

namespace platform {

class NamedMutex {
 public:
  // Opens (creating when needed) the lock file for `name` in `directory`, by default the
  // runtime directory. valid() is false on failure, and error() says which file and why.
  explicit NamedMutex(const std::string& name, const std::string& directory = {});
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool valid() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  void Lock();     // waits without time limit
  bool TryLock();  // never waits
  void Unlock();

 private:
  std::mutex threads_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace platform
