#include "common/auto_mutex.h"

#include "platform/codepage.h"
#include "platform/named_mutex.h"

AutoMutex::AutoMutex(const char16_t* name, const std::string& directory) {
  if (name && *name) {
    namedRequested_ = true;
    named_ = std::make_unique<platform::NamedMutex>(platform::WideToUtf8(name), directory);
  }
}

AutoMutex::~AutoMutex() = default;

bool AutoMutex::valid() const { return !namedRequested_ || named_->valid(); }

std::string AutoMutex::error() const { return named_ ? named_->error() : std::string(); }

// Only the holder writes `owner_`, and a thread only ever compares it with its own id,
// which no other thread stores: relaxed accesses are enough, the in-process mutex orders
// everything else.
void AutoMutex::Lock() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) return;
  // The in-process mutex orders this process's threads; the named one then excludes other
  // processes (and itself serialises its users again, which costs nothing uncontended).
  local_.lock();
  if (named_ && named_->valid()) named_->Lock();
  owner_.store(self, std::memory_order_relaxed);
}

void AutoMutex::Unlock() {
  // Only the owner releases: a stray Unlock must not free a mutex another thread holds.
  if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  if (named_ && named_->valid()) named_->Unlock();
  local_.unlock();
}
