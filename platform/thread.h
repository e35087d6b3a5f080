// A thread with a finished flag and an exit code. Waiting for it sleeps, never spins.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

inline constexpr uint32_t kStillActive = 259;  // STILL_ACTIVE

class Thread {
 public:
  // Starts `body`; its return value becomes the exit code.
  explicit Thread(std::function<uint32_t()> body);
  ~Thread();  // waits for the thread and joins it
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // kStillActive while running, then the body's result.
  uint32_t ExitCode() const;
  bool Finished() const;
  void Wait() const;
  bool WaitFor(uint32_t milliseconds) const;  // kInfinite (tick.h) waits without limit

 private:
  struct State {
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    bool finished = false;
    uint32_t exitCode = kStillActive;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace platform
