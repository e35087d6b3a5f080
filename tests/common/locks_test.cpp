#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "common/auto_mutex.h"
#include "common/queued_lock.h"
#include "common/syncher.h"
#include "common/waits.h"
#include "platform/event.h"
#include "platform/thread.h"

// Reaches the steps of QueuedLock::Acquire one at a time, to drive the hand-over races.
struct QueuedLockTestAccess {
  static QueuedLockNode* Enqueue(QueuedLock& lock, QueuedLockNode& node) {
    return lock.Enqueue(node);
  }
  static void LinkBehind(QueuedLockNode& predecessor, QueuedLockNode& node) {
    QueuedLock::LinkBehind(predecessor, node);
  }
  static void WaitForTurn(QueuedLockNode& node) { QueuedLock::WaitForTurn(node); }
  static QueuedLockNode* Tail(QueuedLock& lock) { return lock.tail_.load(); }
};

namespace {

using Access = QueuedLockTestAccess;

// Generous upper bound for things that must happen; a lost wake-up fails instead of hanging.
constexpr uint32_t kPatienceMs = 20000;

// Runs `body` on `threads` threads at once and waits for them all.
void RunConcurrently(int threads, const std::function<void()>& body) {
  std::vector<std::unique_ptr<platform::Thread>> running;
  for (int i = 0; i < threads; ++i) {
    running.push_back(std::make_unique<platform::Thread>([&body] {
      body();
      return 0u;
    }));
  }
  for (auto& thread : running) ASSERT_TRUE(thread->WaitFor(kPatienceMs));
}

// Counts increments made under a lock; a lapse in exclusion shows as an overlap (and, as the
// overlap check uses relaxed atomics that order nothing, TSan reports the race on value).
struct GuardedCounter {
  long value = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  void Increment() {
    if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlapped = true;
    ++value;
    inside.fetch_sub(1, std::memory_order_relaxed);
  }
};

TEST(AutoMutex, ExcludesThreads) {
  AutoMutex mutex;
  ASSERT_TRUE(mutex.valid());
  GuardedCounter counter;
  RunConcurrently(8, [&] {
    for (int i = 0; i < 500; ++i) {
      AutoLock lock(mutex);
      counter.Increment();
    }
  });
  EXPECT_EQ(counter.value, 8 * 500);
  EXPECT_FALSE(counter.overlapped);
}

// Two objects of one name are one mutex, as they are for two processes that open it.
TEST(AutoMutex, NamedMutexIsOneByName) {
  AutoMutex first(u"common-test-mutex");
  AutoMutex second(u"common-test-mutex");
  ASSERT_TRUE(first.valid());
  ASSERT_TRUE(second.valid());
  first.Lock();
  std::atomic<bool> acquired{false};
  platform::Thread other([&] {
    AutoLock lock(second);
    acquired = true;
    return 0u;
  });
  EXPECT_FALSE(other.WaitFor(50));
  EXPECT_FALSE(acquired);
  first.Unlock();
  ASSERT_TRUE(other.WaitFor(kPatienceMs));
  EXPECT_TRUE(acquired);
}

TEST(AutoMutex, OwnerRelocksAtOnceAndOneUnlockReleases) {
  AutoMutex mutex;
  mutex.Lock();
  mutex.Lock();  // the owner is not blocked by itself
  mutex.Unlock();
  platform::Thread other([&mutex] {
    AutoLock lock(mutex);
    return 7u;
  });
  ASSERT_TRUE(other.WaitFor(kPatienceMs)) << "nested Lock was counted";
  EXPECT_EQ(other.ExitCode(), 7u);
}

TEST(AutoMutex, UnlockByAnotherThreadDoesNotRelease) {
  AutoMutex mutex;
  mutex.Lock();
  platform::Event strayUnlockDone(true);
  std::atomic<bool> acquired{false};
  platform::Thread other([&] {
    mutex.Unlock();  // not the owner: ignored
    strayUnlockDone.Set();
    AutoLock lock(mutex);
    acquired = true;
    return 0u;
  });
  strayUnlockDone.Wait();
  EXPECT_FALSE(other.WaitFor(50));
  EXPECT_FALSE(acquired);
  mutex.Unlock();
  ASSERT_TRUE(other.WaitFor(kPatienceMs));
  EXPECT_TRUE(acquired);
}

struct Tracked {
  explicit Tracked(bool* destroyed) : destroyed(destroyed) {}
  ~Tracked() { *destroyed = true; }
  bool* destroyed;
  long count = 0;
};

TEST(Syncher, NullObjectYieldsNullAndReleaseDoesNothing) {
  Syncher<Tracked> syncher(nullptr);
  EXPECT_EQ(syncher.Acquire(), nullptr);
  syncher.Release();
  // Nothing was locked: another thread is not held up either.
  platform::Thread other([&syncher] { return syncher.Acquire() ? 1u : 2u; });
  ASSERT_TRUE(other.WaitFor(kPatienceMs));
  EXPECT_EQ(other.ExitCode(), 2u);
}

TEST(Syncher, SerialisesUsersAndOwnsTheObject) {
  bool destroyed = false;
  {
    Syncher<Tracked> syncher(std::make_unique<Tracked>(&destroyed));
    RunConcurrently(8, [&syncher] {
      for (int i = 0; i < 500; ++i) {
        Tracked* object = syncher.Acquire();
        ++object->count;
        syncher.Release();
      }
    });
    EXPECT_EQ(syncher.Acquire()->count, 8 * 500);
    syncher.Release();
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
}

TEST(QueuedLock, UncontendedLeavesNoState) {
  static QueuedLock lock;  // constant-initialised, as the singletons' locks are
  QueuedLockNode node;
  for (int i = 0; i < 3; ++i) {  // a node may be used again once released
    lock.Acquire(node);
    EXPECT_EQ(Access::Tail(lock), &node);
    lock.Release(node);
    EXPECT_EQ(Access::Tail(lock), nullptr);
  }
  lock.Release(node);  // released already: nothing to do
  QueuedLockNode never;
  lock.Release(never);
  EXPECT_EQ(Access::Tail(lock), nullptr);
}

// Waiters queue in a known order behind a holder and must be served in that order, each
// only after the one before has released.
TEST(QueuedLock, ServesInArrivalOrder) {
  constexpr int kWaiters = 6;
  QueuedLock lock;
  QueuedLockNode holder;
  QueuedLockNode nodes[kWaiters];
  std::mutex orderMutex;
  std::vector<int> order;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};

  lock.Acquire(holder);
  std::vector<std::unique_ptr<platform::Thread>> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.push_back(std::make_unique<platform::Thread>([&, i] {
      lock.Acquire(nodes[i]);
      if (inside.fetch_add(1) != 0) overlapped = true;
      {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(i);
      }
      TimedPause(2);  // give a wrongly woken successor the chance to overlap
      inside.fetch_sub(1);
      lock.Release(nodes[i]);
      return 0u;
    }));
    // The next waiter starts only once this one has swapped itself in.
    while (Access::Tail(lock) != &nodes[i]) TimedPause(1);
  }
  {
    std::lock_guard<std::mutex> guard(orderMutex);
    EXPECT_TRUE(order.empty()) << "a waiter passed the holder";
  }
  lock.Release(holder);
  for (auto& waiter : waiters) ASSERT_TRUE(waiter->WaitFor(kPatienceMs));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(Access::Tail(lock), nullptr);
}

// The holder releases after a successor swapped itself into the tail but before it stored
// itself in the holder's node: the release must wait for the link, then hand over.
TEST(QueuedLock, ReleaseRacingWithLinkingSuccessorHandsOver) {
  QueuedLock lock;
  QueuedLockNode first;
  QueuedLockNode second;
  lock.Acquire(first);
  ASSERT_EQ(Access::Enqueue(lock, second), &first);

  platform::Thread release([&] {
    lock.Release(first);
    return 0u;
  });
  EXPECT_FALSE(release.WaitFor(50)) << "released without the successor's link";

  platform::Thread successor([&] {
    Access::LinkBehind(first, second);
    Access::WaitForTurn(second);
    return 1u;
  });
  ASSERT_TRUE(successor.WaitFor(kPatienceMs)) << "hand-over lost";
  ASSERT_TRUE(release.WaitFor(kPatienceMs));
  EXPECT_EQ(Access::Tail(lock), &second);
  lock.Release(second);
  EXPECT_EQ(Access::Tail(lock), nullptr);
}

// The successor links itself before the holder releases: the release finds the link
// already set and hands over at once.
TEST(QueuedLock, SuccessorLinkedBeforeReleaseHandsOver) {
  QueuedLock lock;
  QueuedLockNode first;
  QueuedLockNode second;
  lock.Acquire(first);
  ASSERT_EQ(Access::Enqueue(lock, second), &first);
  Access::LinkBehind(first, second);
  platform::Thread successor([&] {
    Access::WaitForTurn(second);
    return 1u;
  });
  lock.Release(first);
  ASSERT_TRUE(successor.WaitFor(kPatienceMs));
  lock.Release(second);
  EXPECT_EQ(Access::Tail(lock), nullptr);
}

TEST(QueuedLock, StressManyThreads) {
  static QueuedLock lock;
  GuardedCounter counter;
  constexpr int kThreads = 16;
  constexpr int kRounds = 400;
  RunConcurrently(kThreads, [&counter] {
    for (int i = 0; i < kRounds; ++i) {
      QueuedLockGuard guard(lock);
      counter.Increment();
    }
  });
  EXPECT_EQ(counter.value, kThreads * kRounds);
  EXPECT_FALSE(counter.overlapped);
  EXPECT_EQ(Access::Tail(lock), nullptr);
}

double ProcessorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

TEST(TimedPause, LastsTheGivenTimeWithoutUsingTheProcessor) {
  const auto start = std::chrono::steady_clock::now();
  const double processorStart = ProcessorSeconds();
  TimedPause(300);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_LT(ProcessorSeconds() - processorStart, 0.15) << "the pause spins";
  TimedPause(0);
}

TEST(WaitThreadExit, ReturnsWhenTheThreadHasEnded) {
  platform::Event go(true);
  platform::Thread worker([&go] {
    go.Wait();
    return 5u;
  });
  std::atomic<bool> returned{false};
  const double processorStart = ProcessorSeconds();
  platform::Thread waiter([&] {
    WaitThreadExit(worker);
    returned = true;
    return worker.ExitCode();
  });
  EXPECT_FALSE(waiter.WaitFor(300));
  EXPECT_FALSE(returned);
  EXPECT_LT(ProcessorSeconds() - processorStart, 0.15) << "the wait spins";
  go.Set();
  ASSERT_TRUE(waiter.WaitFor(kPatienceMs));
  EXPECT_EQ(waiter.ExitCode(), 5u) << "returned before the thread ended";
}

TEST(WaitThreadExit, EndedThreadReturnsAtOnce) {
  platform::Thread worker([] { return 3u; });
  worker.Wait();
  WaitThreadExit(worker);
  EXPECT_EQ(worker.ExitCode(), 3u);
}

}  // namespace
