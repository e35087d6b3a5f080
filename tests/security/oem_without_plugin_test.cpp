// Runs without a usable plug-in: BIDI_OEM_PLUGIN unset, or naming a file that is no library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "security/oem_manager.h"

namespace {

TEST(OEMManagerWithoutPlugin, AcquireYieldsNoneButStillSerialises) {
  // The Release at the end of this test pairs with this Acquire, even though it returned null.
  EXPECT_EQ(OEMManager::Acquire(), nullptr);
  std::atomic<bool> acquired{false};
  std::thread second([&] {
    OEMInterfaceHold hold;
    EXPECT_EQ(hold.get(), nullptr);
    acquired = true;
  });
  // The sleep gives the thread time to enter; this can only show that the hold waited, not prove
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired) << "the paired release had not happened yet";
  OEMManager::Release();
  second.join();
  EXPECT_TRUE(acquired);
}

TEST(OEMManagerWithoutPlugin, ConcurrentFirstUsersPairUp) {
  constexpr int kThreads = 8;
  // The latch releases all eight threads at once, so their first uses race.
  std::latch start(kThreads);
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      OEMInterfaceHold hold;
      // A non-zero previous count means another thread held the lock at the same time.
      if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
      EXPECT_EQ(hold.get(), nullptr);
      inside.fetch_sub(1);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
}

}  // namespace
