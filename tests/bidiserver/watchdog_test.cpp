// The idle watchdog: the unsigned tick difference, the default periods, and a real server
// that stops when idle and never while a client is counted.
#include "bidiserver/watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "bidiserver/bidi_share.h"
#include "tests/bidiserver/server_harness.h"

TEST(WatchdogIdle, UnsignedTickDifference) {
  struct Case {
    uint32_t now, lastActivity;
    bool idle;
  } cases[] = {
      {60000, 0, true},                 // exactly the idle time
      {59999, 0, false},                // one millisecond short
      {100, 101, true},                 // a tick in the future: difference 4294967295
      {0x00000100, 0xFFFFFF00, false},  // counter wrapped 512 ms ago
      {0x0000EB00, 0xFFFFFF00, true},   // wrapped 60160 ms ago
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdleFor(c.now, c.lastActivity, 60000), c.idle) << c.now << " - " << c.lastActivity;
  }
}

TEST(WatchdogIdle, DefaultPeriodsAreFifteenAndSixtySeconds) {
  ::unsetenv("BIDI_WATCHDOG_CHECK_MS");
  ::unsetenv("BIDI_WATCHDOG_IDLE_MS");
  WatchdogPeriods periods = WatchdogPeriodsFromEnvironment();
  EXPECT_EQ(periods.checkMs, 15000u);
  EXPECT_EQ(periods.idleMs, 60000u);
  ::setenv("BIDI_WATCHDOG_CHECK_MS", "12x", 1);  // not a number: the default stays
  ::setenv("BIDI_WATCHDOG_IDLE_MS", "250", 1);
  periods = WatchdogPeriodsFromEnvironment();
  EXPECT_EQ(periods.checkMs, 15000u);
  EXPECT_EQ(periods.idleMs, 250u);
  ::unsetenv("BIDI_WATCHDOG_CHECK_MS");
  ::unsetenv("BIDI_WATCHDOG_IDLE_MS");
}

TEST(WatchdogServer, StopsOnceIdleWithoutClients) {
  ServerHarness::Options options;
  options.checkMs = 100;
  options.idleMs = 2000;
  options.holdClient = false;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  harness.record().Touch();  // activity now, however long the start took
  // Well inside the idle time the server still serves.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(harness.server().Running());
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
}

TEST(WatchdogServer, NeverStopsWhileAClientIsCounted) {
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 100;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  // Many idle periods pass with an old tick; the count keeps the server.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(harness.server().Running());
  harness.ReleaseClient();
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
}

TEST(WatchdogServer, BidictlHoldsTheServerWhileItsSessionLasts) {
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 100;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  std::unique_ptr<ChildProcess> bidictl = harness.StartBatch();
  bidictl->Write("open /p.ppd ctl\nwait-connected h1\n");
  ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerConnect") == 1; }));
  harness.ReleaseClient();  // bidictl's count alone holds the server now
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(harness.server().Running());
  bidictl->CloseInput();
  EXPECT_EQ(bidictl->Wait(20000), std::optional<int>(0));
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
}

TEST(WatchdogServer, StoppingLetsCallsInProgressFinishThenClosesConnections) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["delayMs"] = {{"ZQServerConnect", 1500}};
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 200;
  ServerHarness harness(description, options);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();  // a bare client: it neither counts itself nor ticks
  const int64_t handle = client->Open("/p.ppd", "ctl");
  auto waiting =
      std::async(std::launch::async, [&] { return (*client)->BiDiWaitConnected(handle); });
  ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerConnect\tctl") == 1; }));
  harness.ReleaseClient();  // the watchdog stops listening while the call waits
  EXPECT_EQ(waiting.get(), 1) << "the call in progress finished";
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
  // Its connection was closed afterwards and its handle run down.
  EXPECT_NE(harness.Output().find("Request to shutdown\n"), std::string::npos);
  const std::vector<std::string> calls = harness.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "ZQServerDisconnect");
  EXPECT_EQ(calls.back(), "ZQServerTerminate");
  EXPECT_THROW((*client)->BiDiWaitConnected(handle), apache::thrift::TException);
}
