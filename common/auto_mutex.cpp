#include "common/auto_mutex.h"

#include "platform/codepage.h"
#include "platform/named_mutex.h"

AutoMutex::AutoMutex(const char16_t* name) {
  if (name && *name) {
    namedRequested_ = true;
    named_ = std::make_unique<platform::NamedMutex>(platform::WideToUtf8(name));
  }
}

AutoMutex::~AutoMutex() = default;

bool AutoMutex::valid() const { return !namedRequested_ || named_->valid(); }

void AutoMutex::Lock() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load() == self) return;
  // The in-process mutex orders this process's threads; the named one then excludes other
  // processes (and itself serialises its users again, which costs nothing uncontended).
  local_.lock();
  if (named_ && named_->valid()) named_->Lock();
  owner_.exchange(self);
}

void AutoMutex::Unlock() {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected = self;
  // Only the owner releases: a stray Unlock must not free a mutex another thread holds.
  if (!owner_.compare_exchange_strong(expected, std::thread::id())) return;
  if (named_ && named_->valid()) named_->Unlock();
  local_.unlock();
}
