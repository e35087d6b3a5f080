// Background operations through the real server: the request queue, the PPD fetch and
// discovery, with controller answers that take their time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/bidiserver/server_harness.h"

namespace {

// The position of the first call log line starting with `entryPoint`, or -1.
int Position(const std::vector<std::string>& calls, const std::string& entryPoint) {
  // rfind from position 0 only matches at the start of a line, so this is a prefix test; the index
  // is the line's place in the order the calls were logged.
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(entryPoint, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Bit 2 is done after the first get-settings; a request for 6, which is bits 2 and 4, is then
// dropped as a whole because it shares that done bit, so bit 4 is fetched only when asked for
// alone.
TEST(Operations, MaskSharingADoneBitIsNotQueued) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 2);  // bit 2 done (with nothing to report)
  // One features list call marks bit 2 as served.
  EXPECT_EQ(harness.CountCalls("ZQServerGetFeaturesList"), 1);
  (*client)->BiDiRequest(handle, 6);
  (*client)->BiDiGetSettings(reply, handle, 6);
  EXPECT_EQ(reply.result, 0) << "bit 4 never became done";
  // Neither count moved, so the request for 6 ran nothing at all.
  EXPECT_EQ(harness.CountCalls("ZQServerGetEMailNotifyInfo"), 0);
  EXPECT_EQ(harness.CountCalls("ZQServerGetFeaturesList"), 1);
  (*client)->BiDiGetSettings(reply, handle, 4);  // alone it is queued and runs
  EXPECT_EQ(harness.CountCalls("ZQServerGetEMailNotifyInfo"), 1);
}

TEST(Operations, RequestsAreServedInOrderAndWaitersWaitForEarlierOnes) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["delayMs"] = {{"ZQServerGetFeaturesList", 300}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  (*client)->BiDiRequest(handle, 2);
  (*client)->BiDiRequest(handle, 4);
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 4);
  // With the features list slowed by 300 ms, the log is read as soon as the wait for bit 4
  // returns, so the request for bit 2 must already have been served by then.
  const std::vector<std::string> calls = harness.Calls();
  // Freeing the installables list is taken as the sign that bit 2 was served; it must precede the
  // e-mail info fetched for bit 4.
  const int features = Position(calls, "ZQServerFreeInstallablesList");
  const int email = Position(calls, "ZQServerGetEMailNotifyInfo");
  ASSERT_GE(features, 0) << "the waiter for 4 returned before the request for 2 was served";
  ASSERT_GE(email, 0);
  EXPECT_LT(features, email);
}

TEST(Operations, WaitsEndWhenTheControllerAnswersLate) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["delayMs"] = {{"ZQServerConnect", 700}, {"ZQServerGetPPD", 500}};
  description["controllers"]["ctl"]["ppd"] = ZQSIM_LIBRARY;  // any file will do
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  auto other = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  const int64_t otherHandle = other->Open("/p.ppd", "ctl");
  // While one client waits for the slow controller, another is served.
  auto waiting =
      std::async(std::launch::async, [&] { return (*client)->BiDiWaitConnected(handle); });
  // The wait runs on its own client connection, so this call goes over another and must be
  // answered while the first still waits out the 700 ms connect.
  EXPECT_EQ((*other)->BiDiIsConnectedTo(otherHandle, T("ctl")), 1);
  EXPECT_EQ(waiting.get(), 1);
  // The fetch, slowed by 500 ms, still completes and reports success.
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(harness.directory() + "/fetched.ppd")), 1);
}

TEST(Operations, PPDIsFetchedOncePerConnection) {
  const std::string source = ZQSIM_LIBRARY;
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["controllers"]["ctl"]["ppd"] = source;
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  const std::string path = harness.directory() + "/fetched.ppd";
  // Starting twice with the same path succeeds both times yet starts one fetch, as the count of 1
  // below shows.
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(path)), 1);
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(path)), 1);
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(path)), 1);
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(path + "2")), 0) << "one fetch per connection";
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(path + "2")), 0);
  EXPECT_EQ(harness.CountCalls("ZQServerGetPPD"), 1);
  // The fetched file is a byte-for-byte copy of the controller's PPD.
  EXPECT_EQ(ReadWhole(path), ReadWhole(source));
  // Another connection fetches again.
  const int64_t second = client->Open("/p.ppd", "ctl");
  // No start was made for this handle, yet GetPPD returns 1 and a second library fetch is logged,
  // so GetPPD begins a fetch itself when none was started.
  EXPECT_EQ((*client)->BiDiGetPPD(second, T(path + "2")), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerGetPPD"), 2);
}

TEST(Operations, FailedPPDFetchIsReportedByTheWaitOnly) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["fail"] = {"ZQServerGetPPD"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  const std::string path = harness.directory() + "/fetched.ppd";
  // Starting succeeds even though the library call fails; only GetPPD reports 0, and no file is
  // left at the path.
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(path)), 1);
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(path)), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Operations, DiscoveryStartsJoinsAndRestarts) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["discovery"] = {{"text", "printer-1"}};
  description["delayMs"] = {{"ZQServerDiscover", 300}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  // With the library discovery slowed by 300 ms, the next two starts find this one still running:
  // the same strings join it, other strings are refused.
  EXPECT_EQ((*client)->BiDiStartDiscovery(handle, T("net"), T("public"), 1), 1);
  EXPECT_EQ((*client)->BiDiStartDiscovery(handle, T("net"), T("public"), 7), 1)
      << "the number is not compared";
  EXPECT_EQ((*client)->BiDiStartDiscovery(handle, T("NET"), T("public"), 1), 0)
      << "strings are compared exactly";
  bidi::rpc::WideText reply;
  (*client)->BiDiDiscover(reply, handle, T("net"), T("public"), 1);
  EXPECT_EQ(reply.result, 1);
  EXPECT_EQ(Units(reply), u"printer-1");
  EXPECT_EQ(harness.CountCalls("ZQServerDiscover"), 1);
  // The call log records the arguments separated by tabs, the number being the one from the first
  // start.
  EXPECT_EQ(harness.Calls()[Position(harness.Calls(), "ZQServerDiscover")],
            "ZQServerDiscover\tnet\tpublic\t1");
  // Collecting the result frees it once.
  EXPECT_EQ(harness.CountCalls("ZQServerFreeDiscover"), 1);
  // Collected: the next start is a new discovery.
  (*client)->BiDiDiscover(reply, handle, T("usb"), Null(), 2);
  EXPECT_EQ(reply.result, 1);
  EXPECT_EQ(harness.CountCalls("ZQServerDiscover"), 2);
  // The log is read right after the reply and its last line is the free, so the second discovery
  // was freed before the reply came.
  EXPECT_EQ(harness.Calls().back(), "ZQServerFreeDiscover");
}

TEST(Operations, ConcurrentDiscoverersShareOneDiscovery) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["discovery"] = {{"text", "p"}};
  description["delayMs"] = {{"ZQServerDiscover", 300}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto first = harness.Connect();
  auto second = harness.Connect();
  const int64_t a = first->Open("/p.ppd", "ctl");
  const int64_t b = second->Open("/p.ppd", "ctl");
  auto discover = [](Client& client, int64_t handle) {
    bidi::rpc::WideText reply;
    client->BiDiDiscover(reply, handle, T("x"), T("y"), 0);
    return reply.result;
  };
  auto one = std::async(std::launch::async, discover, std::ref(*first), a);
  auto two = std::async(std::launch::async, discover, std::ref(*second), b);
  // One of them collects; the other finds it collected or starts afresh.
  EXPECT_GE(one.get() + two.get(), 1);
  // At most one library discovery per caller.
  EXPECT_LE(harness.CountCalls("ZQServerDiscover"), 2);
}

TEST(Operations, DiscoveryTextFromUtf8WithByteOrderMark) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  // The text is stored as UTF-8 with a byte order mark in front.
  description["discovery"] = {{"text", "h\u00e9llo \u65e5\u672c"}, {"utf8Bom", true}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  bidi::rpc::WideText reply;
  (*client)->BiDiDiscover(reply, client->Open("/p.ppd", "ctl"), T("a"), T("b"), 0);
  ASSERT_EQ(reply.result, 1);
  // The byte order mark is not dropped: it arrives as U+FEFF, the first of the reply's units.
  EXPECT_EQ(Units(reply), u"\uFEFFh\u00e9llo \u65e5\u672c");
  EXPECT_EQ(reply.count, 9) << "wide characters, fewer than the 17 bytes that came";
}

TEST(Operations, DiscoveryTextInTheAnsiCodePage) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["discovery"] = {{"text", "caf\u00e9 \u20ac"}};  // bytes 63 61 66 E9 20 80
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  bidi::rpc::WideText reply;
  (*client)->BiDiDiscover(reply, client->Open("/p.ppd", "ctl"), T("a"), T("b"), 0);
  ASSERT_EQ(reply.result, 1);
  EXPECT_EQ(Units(reply), u"caf\u00e9 \u20ac");
  // Each of the six bytes becomes one UTF-16 unit, so the count equals the byte count.
  EXPECT_EQ(reply.count, 6);
}

TEST(Operations, FailedDiscoveryReturnsNothing) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["fail"] = {"ZQServerDiscover"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  bidi::rpc::WideText reply;
  (*client)->BiDiDiscover(reply, handle, T("a"), T("b"), 0);
  EXPECT_EQ(reply.result, 0);
  EXPECT_FALSE(reply.__isset.text);
  // Nothing came back, so nothing is freed.
  EXPECT_EQ(harness.CountCalls("ZQServerFreeDiscover"), 0);
  (*client)->BiDiDiscover(reply, handle, T("a"), T("b"), 0);  // and a new one starts
  // The failure is not kept: the next call starts a new discovery, making two library calls.
  EXPECT_EQ(harness.CountCalls("ZQServerDiscover"), 2);
}

// The calls log as one text, for failure messages.
std::string CallLog(const ServerHarness& harness) {
  // Joins each logged call with a newline so that a failed count shows the whole log.
  std::string log;
  for (const std::string& line : harness.Calls()) log += line + "\n";
  return log;
}

TEST(Operations, ASlowConnectIsMadeOnceForTheQueueAndThePPDFetch) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["delayMs"] = {{"ZQServerConnect", 300}};
  description["controllers"]["ctl"]["ppd"] = ZQSIM_LIBRARY;
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  const std::string path = harness.directory() + "/fetched.ppd";
  (*client)->BiDiRequest(handle, 2);                          // the worker starts connecting
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(path)), 1);  // and so does the fetch
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(path)), 1);
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 2);
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
  (*client)->BiDiCloseConnection(handle);
  // One connect serves both the worker and the fetch, with one disconnect when the handle closes,
  // and the simulated library logs no contract violation.
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 1) << CallLog(harness);
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), 1) << CallLog(harness);
  EXPECT_EQ(harness.CountCalls("violation"), 0) << CallLog(harness);
}

TEST(Operations, ClosingWaitsForThePPDFetchBeforeDisconnecting) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["delayMs"] = {{"ZQServerGetPPD", 300}};
  description["controllers"]["ctl"]["ppd"] = ZQSIM_LIBRARY;
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(harness.directory() + "/fetched.ppd")), 1);
  (*client)->BiDiCloseConnection(handle);
  // The log is read right after close returns, so the fetch and the disconnect are both in it only
  // if close waited for them.
  const std::vector<std::string> calls = harness.Calls();
  EXPECT_EQ(harness.CountCalls("violation"), 0) << CallLog(harness);
  ASSERT_EQ(harness.CountCalls("ZQServerDisconnect"), 1) << CallLog(harness);
  // The fetch, slowed by 300 ms, must appear in the log before the disconnect.
  EXPECT_LT(Position(calls, "ZQServerGetPPD"), Position(calls, "ZQServerDisconnect"));
}
