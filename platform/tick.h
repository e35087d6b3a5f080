// The tick count: CLOCK_MONOTONIC in milliseconds, cut to 32 bits. One clock for all
// processes, so ticks written by one process compare with another's.
#pragma once

#include <cstdint>

namespace platform {

uint32_t GetTickCount();

// A time-out of this many milliseconds means "no time limit" (INFINITE).
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

}  // namespace platform
