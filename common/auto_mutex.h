// A mutex that remembers its owning thread, named (machine-wide, shared by every process
// that opens the same name) or unnamed (this process), and its scoped holder.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class NamedMutex;
}

class AutoMutex {
 public:
  // Null or empty name: an unnamed mutex. A named mutex whose lock file cannot be opened
  // still excludes the threads of this process; valid() then tells the caller. A named
  // mutex lives in `directory`, by default the runtime directory.
  explicit AutoMutex(const char16_t* name = nullptr, const std::string& directory = {});
  virtual ~AutoMutex();
  AutoMutex(const AutoMutex&) = delete;
  AutoMutex& operator=(const AutoMutex&) = delete;

  // Waits without time limit. The thread that already owns the mutex returns at once;
  // nested locks are not counted, one Unlock releases.
  void Lock();
  // Releases the mutex when the calling thread owns it; does nothing otherwise.
  void Unlock();

  // False only for a named mutex whose machine-wide lock could not be opened.
  bool valid() const;
  // Why a named mutex is not valid: its lock file and the reason.
  std::string error() const;

 private:
  std::atomic<std::thread::id> owner_{};
  std::mutex local_;
  std::unique_ptr<platform::NamedMutex> named_;
  bool namedRequested_ = false;
};

// Holds an AutoMutex for its own lifetime.
class AutoLock {
 public:
  explicit AutoLock(AutoMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  virtual ~AutoLock() { mutex_.Unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  AutoMutex& mutex_;
};
