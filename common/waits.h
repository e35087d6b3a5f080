// Waits that sleep; none of them spins a processor.
#pragma once

#include <cstdint>

#include "platform/thread.h"

// Sleeps for `milliseconds`.
void TimedPause(uint32_t milliseconds);

// Returns when `thread` has ended; at once when it already has. The caller disposes of the
// thread afterwards.
void WaitThreadExit(const platform::Thread& thread);
