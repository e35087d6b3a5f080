/*
 * Implements the machine-wide named mutex. The constructor opens the lock file through
 * OpenOwnFile; on failure fd_ stays -1 and error_ says why. Lock, TryLock and Unlock pair a
 * std::mutex, which excludes threads sharing this object, with flock on that file, which excludes
 * other processes. The thread mutex is always taken first and released last.
 */
#include "platform/named_mutex.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/own_file.h"
#include "platform/retry_interrupted.h"
#include "platform/runtime_dir.h"

namespace platform {

NamedMutex::NamedMutex(const std::string& name, const std::string& directory) {
  if (name.empty()) {
    error_ = "a named mutex needs a name";
    return;
  }
  const std::string where = directory.empty() ? RuntimeDirectory(&error_) : directory;
  if (where.empty()) return;
  // Escaping keeps a '/' in the name from reaching another directory: "a/b" becomes "a%2Fb.lock".
  const std::string path = where + "/" + EscapeFileName(name) + ".lock";
  std::string why;
  fd_ = OpenOwnFile(path, &why);
  if (fd_ < 0) error_ = "lock file " + path + ": " + why;
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) ::close(fd_);  // also drops a lock still held
}

// Without a lock file the object still excludes the threads that share it.
void NamedMutex::Lock() {
  threads_.lock();
  if (fd_ < 0) return;
  RetryInterrupted([&] { return ::flock(fd_, LOCK_EX); });
}

bool NamedMutex::TryLock() {
  if (!threads_.try_lock()) return false;
  if (fd_ < 0) return true;
  if (RetryInterrupted([&] { return ::flock(fd_, LOCK_EX | LOCK_NB); }) != 0) {
    threads_.unlock();
    return false;
  }
  return true;
}

void NamedMutex::Unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  threads_.unlock();
}

}  // namespace platform
