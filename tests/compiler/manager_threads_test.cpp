// The settings manager lends a driver's settings to one thread at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/compiler/pipeline_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;

// Long enough for a thread that is not held back to get through Acquire.
constexpr auto kSettle = std::chrono::milliseconds(100);

// A thread that acquires `path` from `manager`, records what it got, and releases it.
class Borrower {
 public:
  Borrower(CfgSettingsManager& manager, std::u16string path)
      : thread_([this, &manager, path] {
          started_ = true;
          got_ = manager.Acquire(path.c_str(), nullptr, nullptr);
          acquired_ = true;
          manager.Release(path.c_str());
        }) {}
  ~Borrower() { Join(); }

  void WaitUntilStarted() const {
    while (!started_) std::this_thread::yield();
  }
  bool Acquired() const { return acquired_; }
  CfgSettings* Join() {
    if (thread_.joinable()) thread_.join();
    return got_;
  }

 private:
  std::atomic<bool> started_{false};
  std::atomic<bool> acquired_{false};
  CfgSettings* got_ = nullptr;
  std::thread thread_;
};

// A thread of its own that runs the steps handed to it, one after another, so that a test
// can say which thread acquires and releases what, and in which order.
class StepThread {
 public:
  StepThread() : thread_([this] { Loop(); }) {}
  ~StepThread() {
    Post(nullptr);
    thread_.join();
  }

  // Runs `step` on the thread; its future is ready when the step has run.
  std::future<void> Start(std::function<void()> step) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(step));
    std::future<void> done = task->get_future();
    Post([task] { (*task)(); });
    return done;
  }
  // Runs `step` on the thread and waits for it a bounded while; false when it did not end.
  bool Run(std::function<void()> step) {
    return Start(std::move(step)).wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

 private:
  void Post(std::function<void()> step) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      steps_.push_back(std::move(step));
    }
    posted_.notify_one();
  }
  void Loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        posted_.wait(hold, [this] { return !steps_.empty(); });
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      if (!step) return;
      step();
    }
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> steps_;
  std::thread thread_;
};

class ManagerThreads : public testing::Test {
 protected:
  void SetUp() override { ppd_ = Wide(dir_.Write("Model.PPD", kSmallPpd)); }

  CfgSettings* Acquire(const std::u16string& path) {
    return manager_.Acquire(path.c_str(), nullptr, nullptr);
  }
  void Release(const std::u16string& path) { manager_.Release(path.c_str()); }

  ScratchDir dir_;
  std::u16string ppd_;
  CfgSettingsManager manager_;
};

TEST_F(ManagerThreads, ASecondThreadWaitsWhileTheFirstHoldsTheSettings) {
  CfgSettings* const held = Acquire(ppd_);
  ASSERT_NE(held, nullptr);
  // Another spelling of the same file.
  Borrower other(manager_, Wide(dir_.Path("./Model.PPD")));
  other.WaitUntilStarted();
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(other.Acquired());
  Release(ppd_);
  EXPECT_EQ(other.Join(), held);
}

TEST_F(ManagerThreads, TheSameThreadAcquiresTwiceAndItsFirstReleaseFrees) {
  CfgSettings* const first = Acquire(ppd_);
  ASSERT_EQ(Acquire(ppd_), first);  // no wait: this thread holds them
  Release(ppd_);
  Borrower other(manager_, ppd_);
  EXPECT_EQ(other.Join(), first);
  Release(ppd_);  // nothing left to release
  Borrower later(manager_, ppd_);
  EXPECT_EQ(later.Join(), first);
}

TEST_F(ManagerThreads, ReleasingAnotherPathLeavesTheSettingsHeld) {
  ASSERT_NE(Acquire(ppd_), nullptr);
  Release(u"/no/such/Model.PPD");
  Release(Wide(dir_.Write("Other.PPD", kSmallPpd)));  // known to no one yet
  Borrower other(manager_, ppd_);
  other.WaitUntilStarted();
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(other.Acquired());
  Release(ppd_);
  EXPECT_NE(other.Join(), nullptr);
}

TEST_F(ManagerThreads, SettingsAreReleasedAfterTheirPpdWasRemoved) {
  const std::u16string relative = Wide(dir_.Path("sub/../Model.PPD"));
  fs::create_directory(dir_.Path("sub"));
  CfgSettings* const held = Acquire(relative);
  ASSERT_NE(held, nullptr);
  fs::remove(dir_.Path("Model.PPD"));
  Release(relative);
  const std::u16string canonical =
      Wide(fs::canonical(dir_.Path("sub")).parent_path() / "Model.PPD");
  Borrower other(manager_, canonical);
  other.WaitUntilStarted();
  std::this_thread::sleep_for(kSettle);
  if (!other.Acquired()) {
    ADD_FAILURE() << "the release through the removed file's path freed nothing";
    Release(canonical);
  }
  EXPECT_EQ(other.Join(), held);
}

// A link acquired by one thread, repointed, then acquired and released by another: the
// first thread's release still frees the file it got.
TEST_F(ManagerThreads, AReleaseFreesWhatTheSameThreadAcquiredUnderThatText) {
  const std::u16string a = ppd_;
  const std::u16string b = Wide(dir_.Write("b.ppd", kSmallPpd));
  const fs::path link = dir_.Path("link.ppd");
  fs::create_symlink(dir_.Path("Model.PPD"), link);
  CfgSettings* gotA = nullptr;
  CfgSettings* gotB = nullptr;
  StepThread first;
  StepThread second;
  StepThread third;
  ASSERT_TRUE(first.Run([&] { gotA = Acquire(Wide(link)); }));
  ASSERT_NE(gotA, nullptr);
  fs::remove(link);
  fs::create_symlink(dir_.Path("b.ppd"), link);
  ASSERT_TRUE(second.Run([&] {
    gotB = Acquire(Wide(link));
    Release(Wide(link));
  }));
  ASSERT_NE(gotB, nullptr);
  EXPECT_NE(gotB, gotA);
  ASSERT_TRUE(first.Run([&] { Release(Wide(link)); }));

  CfgSettings* gotAgain = nullptr;
  std::future<void> again = third.Start([&] {
    gotAgain = Acquire(a);
    Release(a);
  });
  if (again.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "a.ppd's settings stayed locked after the first thread's release";
    first.Run([&] { Release(a); });  // frees the waiting thread, so the test can end
    again.wait();
  }
  EXPECT_EQ(gotAgain, gotA);
  // The repointed link's own settings are free too.
  ASSERT_TRUE(third.Run([&] {
    EXPECT_EQ(Acquire(b), gotB);
    Release(b);
  }));
}

TEST_F(ManagerThreads, ManyThreadsShareOneEntryAndNeverOverlap) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  int holders = 0;  // changed only by a thread that holds the settings
  std::atomic<int> overlaps{0};
  std::atomic<CfgSettings*> seen{nullptr};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        CfgSettings* const settings = Acquire(ppd_);
        if (!settings) {
          ++overlaps;
          continue;
        }
        CfgSettings* expected = nullptr;
        if (!seen.compare_exchange_strong(expected, settings) && expected != settings) ++overlaps;
        if (++holders != 1) ++overlaps;
        --holders;
        Release(ppd_);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(manager_.Count(), 1u);
}

TEST(ManagerInstanceThreads, ConcurrentFirstCallsShareOneManager) {
  ScratchDir dir;
  const std::u16string ppd = U(dir.Write("Model.PPD", kSmallPpd));
  std::vector<std::thread> threads;
  std::vector<CfgSettings*> got(6, nullptr);
  for (size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      got[t] = AcquireSettings(ppd.c_str());
      ReleaseSettings(ppd.c_str(), got[t]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(got[0], nullptr);
  for (CfgSettings* settings : got) EXPECT_EQ(settings, got[0]);
}

}  // namespace
