// Connections through the real server: close and rundown, connect outcomes, handles that
// belong to other client connections, and the order of library calls.
#include <gtest/gtest.h>

#include "tests/bidiserver/server_harness.h"

namespace {

// The search restarts one past each hit, so overlapping matches count: "aaa" holds "aa" twice.
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

// An explicit close must run the connection down once, and the server's later shutdown must not do
// it a second time.
TEST(Connections, CloseRunsTheConnectionDownAndForgetsTheHandle) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  ASSERT_NE(handle, 0);
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
  EXPECT_EQ((*client)->BiDiCloseConnection(handle), 0) << "the client's handle becomes null";
  // Each rundown prints "Request to shutdown" once, so the count of that line is the count of
  // rundowns.
  EXPECT_EQ(Occurrences(harness.Output(), "Request to shutdown\n"), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), 1);
  // A closed handle is refused as a null one is, and touches nothing.
  EXPECT_THROW((*client)->BiDiWaitConnected(handle), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiCloseConnection(handle), bidi::rpc::InvalidHandle);
  // Both the client and the harness's hold are dropped, so the server goes idle and exits 0.
  client.reset();
  harness.ReleaseClient();
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
  // Shutdown found no connection left to disconnect.
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), 1);
  EXPECT_EQ(Occurrences(harness.Output(), "Request to shutdown\n"), 1);
}

TEST(Connections, ClientKilledWithSigkillRunsItsHandlesDown) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  ChildProcess::Options options;
  options.environment = harness.Environment();
  options.inputPipe = true;
  options.outputPath = harness.directory() + "/bidictl.out";
  // Through the endpoint: a killed client that counted itself in the shared record would
  // keep the server alive.
  ChildProcess bidictl(BIDICTL_PROGRAM, {"--endpoint", harness.endpoint(), "batch"}, options);
  // The two opens give h1 and h2, and each wait-connected causes one ZQServerConnect. The kill
  // waits for both connects so that there are two live connections to run down.
  bidictl.Write("open /p.ppd ctl\nopen /p.ppd ctl\nwait-connected h1\nwait-connected h2\n");
  ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerConnect") == 2; }));
  // SIGKILL lets bidictl send no close. The server must notice the lost client by itself and
  // disconnect both connections.
  bidictl.Kill();
  ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerDisconnect") == 2; }));
  EXPECT_TRUE(
      WaitUntil([&] { return Occurrences(harness.Output(), "Request to shutdown\n") == 2; }));
}

TEST(Connections, HandleOfAnotherClientConnectionIsRefused) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto owner = harness.Connect();
  // Two separate client connections to one server. A handle is only valid on the connection that
  // opened it.
  auto stranger = harness.Connect();
  const int64_t handle = owner->Open("/p.ppd", "ctl");
  EXPECT_THROW((*stranger)->BiDiWaitConnected(handle), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*stranger)->BiDiCloseConnection(handle), bidi::rpc::InvalidHandle);
  // The refused calls must not trigger the lazy connect, so no connect has happened before the
  // owner's own wait.
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 0) << "a refused handle reaches nothing";
  EXPECT_EQ((*owner)->BiDiWaitConnected(handle), 1) << "the owner's handle still works";
  EXPECT_EQ((*owner)->BiDiIsConnectedTo(handle, T("CTL")), 1) << "addresses ignore case";
  EXPECT_EQ((*owner)->BiDiIsConnectedTo(handle, T("other")), 0);
  // A null address matches nothing, rather than being taken as any address.
  EXPECT_EQ((*owner)->BiDiIsConnectedTo(handle, Null()), 0);
}

TEST(Connections, FailedConnectStaysFailedAndYieldsNoSettings) {
  // Controller "down" is described with connect false, so ZQServerConnect fails for it.
  ServerHarness harness(nlohmann::json{{"controllers", {{"down", {{"connect", false}}}}}});
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "down");
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 0);
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 2);
  EXPECT_EQ(reply.result, 0);
  EXPECT_FALSE(reply.__isset.text);
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 0);
  // The PPD request fails as well, and it makes no new connect attempt.
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, T(harness.directory() + "/x.ppd")), 0);
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 1) << "a failed connect is never retried";
  EXPECT_EQ(harness.CountCalls("ZQServerGetFeaturesList"), 0);
  (*client)->BiDiCloseConnection(handle);
  // Nothing was connected, so closing calls no disconnect.
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), 0);
}

TEST(Connections, NeverConnectedConnectionCallsNeitherConnectNorDisconnect) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  (*client)->BiDiCloseConnection(client->Open("/p.ppd", "ctl"));
  client->Open("/p.ppd", "ctl");  // left open: run down when the client goes
  client.reset();
  // Two rundowns are expected: the closed connection and the one left open when the client went
  // away.
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(harness.Output(), "Request to shutdown") == 2; }));
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 0);
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), 0);
  EXPECT_EQ(harness.CountCalls("ZQServerInitialize"), 0) << "the library is initialised lazily";
}

TEST(Connections, FreeFollowsEverySuccessfulGetAndNoFailedOne) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  // Only the installables Get fails. Its missing Free in the expected calls shows that a failed
  // Get is never freed.
  description["fail"] = {"ZQServerGetInstallablesList"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl", "vp");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 2);
  EXPECT_EQ(reply.result, 0) << "a failed Get leaves the operation undone";
  (*client)->BiDiGetSettings(reply, handle, 8);
  (*client)->BiDiGetSettings(reply, handle, 16);
  client.reset();
  harness.ReleaseClient();
  ASSERT_EQ(harness.WaitForExit(), std::optional<int>(0));
  // Mask 2 runs the features and installables Gets, mask 8 the multiple defaults, and mask 16 the
  // attributes for "vp". A tab separates a call from its argument. Terminate comes only at
  // shutdown, after the disconnect.
  EXPECT_EQ(harness.Calls(), (std::vector<std::string>{
                                 "ZQServerInitialize",
                                 "ZQServerConnect\tctl",
                                 "ZQServerGetFeaturesList",
                                 "ZQServerFreeFeaturesList",
                                 "ZQServerGetInstallablesList",
                                 "ZQServerGetMultipleDefaults",
                                 "ZQServerFreeMultipleDefaults",
                                 "ZQServerGetVPAttributes\tvp",
                                 "ZQServerFreeVPAttributes",
                                 "ZQServerDisconnect",
                                 "ZQServerTerminate",
                             }));
}
