/*
 * Checks that GetTickCount follows CLOCK_MONOTONIC in milliseconds, cut to 32 bits, and that it
 * advances at least as far as the time slept.
 */
#include "platform/tick.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

TEST(Tick, FollowsTheMonotonicClockInMilliseconds) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 5 s and 250000000 ns give 5250 ms, and the cast keeps only the low 32 bits.
  const auto expected = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                              static_cast<uint64_t>(now.tv_nsec) / 1000000);
  // Differences are taken modulo 2^32, as with the Windows tick count.
  EXPECT_LT(static_cast<uint32_t>(GetTickCount() - expected), 1000u);
}

TEST(Tick, AdvancesWithTime) {
  const uint32_t before = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Taking the difference as uint32_t stays correct even when the count wraps between the two
  // reads.
  EXPECT_GE(static_cast<uint32_t>(GetTickCount() - before), 30u);
}

}  // namespace
}  // namespace platform
