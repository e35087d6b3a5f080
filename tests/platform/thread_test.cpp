/*
 * Tests Thread, which runs a body that returns an unsigned exit code. Until the body returns,
 * ExitCode gives kStillActive and Finished is false. WaitFor takes a limit in milliseconds, and
 * kInfinite means no limit. The destructor waits for the body to end, and a body may even destroy
 * its own Thread. Events hold a body back until the test releases it.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/event.h"
#include "platform/tick.h"

namespace platform {
namespace {

TEST(Thread, ExitCodeIsStillActiveUntilTheBodyReturns) {
  Event release(true);
  Thread thread([&] {
    release.Wait();
    return 7u;
  });
  EXPECT_FALSE(thread.Finished());
  EXPECT_EQ(thread.ExitCode(), kStillActive);
  // The body is still blocked on release, so a 10 ms wait fails.
  EXPECT_FALSE(thread.WaitFor(10));
  release.Set();
  EXPECT_TRUE(thread.WaitFor(kInfinite));
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.ExitCode(), 7u);
}

TEST(Thread, WaitingForAnEndedThreadReturnsAtOnce) {
  Thread thread([] { return 0u; });
  thread.Wait();
  // A zero limit on a thread that has already ended still reports that it finished.
  EXPECT_TRUE(thread.WaitFor(0));
  EXPECT_EQ(thread.ExitCode(), 0u);
}

TEST(Thread, ABodyReturningStillActiveIsFinished) {
  // Finished cannot be read from the exit code, because a body may return kStillActive itself.
  Thread thread([] { return kStillActive; });
  thread.Wait();
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.ExitCode(), kStillActive);
}

TEST(Thread, DestructionJoins) {
  auto ran = std::make_shared<bool>(false);
  {
    Thread thread([ran] {
      *ran = true;
      return 1u;
    });
  }
  // ran is read after the scope ends, so the destructor must have waited for the body.
  EXPECT_TRUE(*ran);
}

TEST(Thread, ABodyMayDestroyItsOwnThread) {
  Event started(true);
  Event done(true);
  std::unique_ptr<Thread> thread;
  thread = std::make_unique<Thread>([&] {
    started.Wait();
    // The body resets the unique_ptr that owns its own Thread, so the destruction cannot wait for
    // this running body to end.
    thread.reset();
    done.Set();
    return 0u;
  });
  started.Set();
  // The ten-second limit turns a hang in the self-destruction into a failure instead of a stuck
  // test.
  EXPECT_TRUE(done.WaitFor(10000));
}

}  // namespace
}  // namespace platform
