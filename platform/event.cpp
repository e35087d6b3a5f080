/*
 * Guards set_ with mutex_ and wakes waiters through cv_. An auto-reset wait clears set_ under the
 * same lock, so only one waiter consumes each Set.
 */
#include "platform/event.h"

#include <chrono>

#include "platform/tick.h"

namespace platform {

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

// Notifies under the lock: a waiter that wakes may destroy the event at once.
void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  if (manualReset_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

void Event::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate form absorbs spurious wake-ups and returns at once when set_ is already true.
  cv_.wait(lock, [this] { return set_; });
  if (!manualReset_) set_ = false;
}

bool Event::WaitFor(uint32_t milliseconds) {
  if (milliseconds == kInfinite) {
    Wait();
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for with a predicate returns false only when set_ is still false at the time-out.
  if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; })) {
    return false;
  }
  if (!manualReset_) set_ = false;
  return true;
}

bool Event::IsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

}  // namespace platform
