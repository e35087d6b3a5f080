// Events as on Windows: manual-reset (stays set until Reset) or auto-reset (one waiter
// passes, then it resets itself). Waits sleep on a condition variable, never spin.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Event {
 public:
  explicit Event(bool manualReset, bool initiallySet = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  void Wait();
  // True when the event was set within `milliseconds`, false on time-out. kInfinite
  // (tick.h) waits without limit.
  bool WaitFor(uint32_t milliseconds);
  bool IsSet();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  const bool manualReset_;
  bool set_;
};

}  // namespace platform
