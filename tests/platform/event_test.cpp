/*
 * Exercises Event in both modes. A manual-reset event stays set for every waiter until Reset. An
 * auto-reset event lets one successful wait through and then clears itself. WaitFor(0) polls
 * without blocking, and WaitFor returns false when it times out.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/tick.h"

namespace platform {
namespace {

TEST(Event, ManualResetStaysSetUntilReset) {
  Event event(true);
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.WaitFor(0));
  event.Set();
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_TRUE(event.WaitFor(0));
  event.Wait();
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.WaitFor(10));
}

TEST(Event, AutoResetLetsOneWaiterPass) {
  // The second argument starts the event already set, so the first poll passes and consumes that
  // signal.
  Event event(false, true);
  EXPECT_TRUE(event.WaitFor(0));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.WaitFor(10));
}

TEST(Event, ManualResetReleasesEveryWaiter) {
  Event event(true);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      event.Wait();
      ++passed;
    });
  event.Set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(passed.load(), 4);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event event(false);
  // done is auto-reset too, so each WaitFor below consumes exactly one waiter's signal before the
  // count is checked.
  Event done(false);
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      event.Wait();
      ++passed;
      done.Set();
    });
  for (int i = 1; i <= 3; ++i) {
    event.Set();
    ASSERT_TRUE(done.WaitFor(10000));
    EXPECT_EQ(passed.load(), i);  // exactly one more waiter went through
  }
  for (auto& waiter : waiters) waiter.join();
}

TEST(Event, SetFromAnotherThreadWakesATimedWait) {
  // kInfinite must take the same wake-up path as a finite timeout, and the setter may run before
  // or after the wait begins.
  for (uint32_t timeout : {10000u, kInfinite}) {
    Event event(false);
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.WaitFor(timeout));
    EXPECT_FALSE(event.IsSet());
    setter.join();
  }
}

}  // namespace
}  // namespace platform
