// An owned object paired with the mutex that serialises its users.
#pragma once

#include <memory>

#include "common/auto_mutex.h"

template <typename T>
class Syncher {
 public:
  explicit Syncher(std::unique_ptr<T> object)
      : object_(std::move(object)), lock_(object_ ? &mutex_ : nullptr) {}
  virtual ~Syncher() = default;
  Syncher(const Syncher&) = delete;
  Syncher& operator=(const Syncher&) = delete;

  // Locks and gives the object; null (without locking) when there is none.
  T* Acquire() {
    if (!lock_) return nullptr;
    lock_->Lock();
    return object_.get();
  }
  // Unlocks after Acquire; does nothing when there is no object.
  void Release() {
    if (lock_) lock_->Unlock();
  }

 private:
  std::unique_ptr<T> object_;
  AutoMutex mutex_;
  AutoMutex* const lock_;
};
