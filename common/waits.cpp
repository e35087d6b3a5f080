/*
 * Blocking waits: a sleep through std::this_thread::sleep_for, and the thread's own Wait.
 */
#include "common/waits.h"

#include <chrono>
#include <thread>

void TimedPause(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void WaitThreadExit(const platform::Thread& thread) { thread.Wait(); }
