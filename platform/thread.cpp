/*
 * Runs a body on a std::thread and publishes its result through a State shared by that thread and
 * the object. The mutex guards finished and exitCode, and the condition variable wakes waiters
 * once the body returns.
 */
#include "platform/thread.h"

#include <chrono>

#include "platform/tick.h"

namespace platform {

Thread::Thread(std::function<uint32_t()> body) : state_(std::make_shared<State>()) {
  // The lambda holds its own reference to State, so a detached body can still store its result
  // after the Thread object is gone.
  thread_ = std::thread([state = state_, body = std::move(body)] {
    const uint32_t exitCode = body ? body() : 0;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->exitCode = exitCode;
      state->finished = true;
    }
    state->cv.notify_all();
  });
}

Thread::~Thread() {
  if (!thread_.joinable()) return;
  // A body that destroys its own Thread object cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

uint32_t Thread::ExitCode() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished ? state_->exitCode : kStillActive;
}

bool Thread::Finished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished;
}

void Thread::Wait() const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->cv.wait(lock, [this] { return state_->finished; });
}

bool Thread::WaitFor(uint32_t milliseconds) const {
  // Passed to wait_for, kInfinite would mean a finite wait of about 49.7 days.
  if (milliseconds == kInfinite) {
    Wait();
    return true;
  }
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return state_->finished; });
}

}  // namespace platform
