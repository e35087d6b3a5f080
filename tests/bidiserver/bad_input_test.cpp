// Bad input from clients and from the hosted library gets a clean failure; the server keeps
// serving and exits cleanly (the sanitizer builds run the same server).
#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include <filesystem>

#include "tests/bidiserver/server_harness.h"

using namespace std::string_literals;

// Null() as the PPD path or as the address makes BiDiOpenConnection return 0, the null handle.
// Only the third argument, the attribute name, may be null and still yield a handle. That handle
// is then used to check that a null PPD path makes BiDiStartGetPPD and BiDiGetPPD return 0.
TEST(BadInput, NullStringsGiveANullHandleOrZero) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  EXPECT_EQ((*client)->BiDiOpenConnection(Null(), T("ctl"), T("a")), 0);
  EXPECT_EQ((*client)->BiDiOpenConnection(T("/p.ppd"), Null(), T("a")), 0);
  const int64_t handle = (*client)->BiDiOpenConnection(T("/p.ppd"), T("ctl"), Null());
  ASSERT_NE(handle, 0) << "the attribute name may be null";
  EXPECT_EQ((*client)->BiDiStartGetPPD(handle, Null()), 0);
  EXPECT_EQ((*client)->BiDiGetPPD(handle, Null()), 0);
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 16);  // null attribute name reaches the library
  EXPECT_EQ(harness.CountCalls("ZQServerGetVPAttributes\t(null)"), 1);
}

// Handle 0 and a handle the server never issued (the largest int64) are both refused with
// InvalidHandle by every procedure that takes a handle.
TEST(BadInput, NullHandleIsRefusedByEveryProcedure) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  bidi::rpc::WideText reply;
  EXPECT_THROW((*client)->BiDiCloseConnection(0), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiRequest(0, 2), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiGetSettings(reply, 0, 2), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiWaitConnected(0), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiIsConnectedTo(0, T("ctl")), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiStartDiscovery(0, T("a"), T("b"), 0), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiDiscover(reply, 0, T("a"), T("b"), 0), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiStartGetPPD(0, T("/x")), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiGetPPD(0, T("/x")), bidi::rpc::InvalidHandle);
  EXPECT_THROW((*client)->BiDiWaitConnected(0x7FFFFFFFFFFFFFFF), bidi::rpc::InvalidHandle);
  // No call was logged at all, not even an initialisation, so the refusal happens before the
  // library is touched. The next line shows the same client connection still serves a real handle.
  EXPECT_TRUE(harness.Calls().empty()) << "a refused handle reaches nothing";
  EXPECT_EQ((*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")), 1);
}

// 100000 characters are still served. 3 << 20 is 3,145,728 characters, which ends the client
// connection, so the client sees a TException. A fresh connection afterwards must still be served.
TEST(BadInput, OverLongStrings) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    // Long but within the limit: served, and the unknown address simply does not connect.
    auto client = harness.Connect();
    const std::string longText(100000, 'x');
    const int64_t handle = client->Open(longText, longText, longText);
    ASSERT_NE(handle, 0);
    EXPECT_EQ((*client)->BiDiWaitConnected(handle), 0);
    EXPECT_EQ((*client)->BiDiIsConnectedTo(handle, T(longText)), 0);
  }
  {
    // Beyond it: this client connection ends, nothing else does.
    auto client = harness.Connect();
    const int64_t handle = client->Open("/p.ppd", "ctl");
    const std::string hugeText(3 << 20, 'x');
    EXPECT_THROW((*client)->BiDiOpenConnection(T(hugeText), T("ctl"), Null()),
                 apache::thrift::TException);
    (void)handle;
  }
  // A new connection after the dropped one still opens a handle and connects, so the server itself
  // kept running.
  auto client = harness.Connect();
  EXPECT_EQ((*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")), 1);
}

// The std::string keeps all 8 bytes, including the NUL and "junk". The server stops at the NUL, so
// the library is asked to connect to "ctl" exactly once.
TEST(BadInput, EmbeddedNulEndsAString) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", std::string("ctl\0junk", 8));
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerConnect\tctl"), 1);
}

TEST(BadInput, UnknownMasksFailWithoutWaitingForever) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  bidi::rpc::WideText reply;
  // The masks are 0, 64, bit 30, all bits set (-1) and only the sign bit (INT32_MIN). Each
  // BiDiRequest and BiDiGetSettings must return instead of blocking, with a result of 0.
  for (int32_t mask : {0, 64, 1 << 30, -1, static_cast<int32_t>(0x80000000)}) {
    (*client)->BiDiRequest(handle, mask);
    (*client)->BiDiGetSettings(reply, handle, mask);
    EXPECT_EQ(reply.result, 0) << mask;
  }
  // After all the unusual masks, the same handle still reports a connection.
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
}

TEST(BadInput, LibraryThatFailsEveryCall) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  // Every listed entry point is made to fail, initialisation and termination included.
  description["fail"] = {"ZQServerInitialize",
                         "ZQServerTerminate",
                         "ZQServerConnect",
                         "ZQServerDisconnect",
                         "ZQServerGetInstallablesList",
                         "ZQServerFreeInstallablesList",
                         "ZQServerGetFeaturesList",
                         "ZQServerFreeFeaturesList",
                         "ZQServerGetEMailNotifyInfo",
                         "ZQServerGetMultipleDefaults",
                         "ZQServerFreeMultipleDefaults",
                         "ZQServerGetVPAttributes",
                         "ZQServerFreeVPAttributes",
                         "ZQServerDiscover",
                         "ZQServerFreeDiscover",
                         "ZQServerGetPPD"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 63);
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 0);
  (*client)->BiDiDiscover(reply, handle, T("a"), T("b"), 0);
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(harness.directory() + "/x.ppd")), 0);
  // Initialisation failed each time, so nothing else was called, and it is retried.
  EXPECT_GE(harness.CountCalls("ZQServerInitialize"), 2);
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 0);
  // Dropping the client and releasing the harness's hold lets the server exit on its own, and it
  // must exit with status 0 even though the library never initialised.
  client.reset();
  harness.ReleaseClient();
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
  EXPECT_EQ(harness.CountCalls("ZQServerTerminate"), 0) << "never initialised, never terminated";
}

// Here only the connect call fails. Waiting for the connection gives 0, and fetching the PPD also
// gives 0.
TEST(BadInput, LibraryFailingAfterInitialisation) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["fail"] = {"ZQServerConnect"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  const int64_t handle = client->Open("/p.ppd", "ctl");
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 0);
  EXPECT_EQ((*client)->BiDiGetPPD(handle, T(harness.directory() + "/x.ppd")), 0);
}

// The key has 200 characters and the value 300, so neither leaves a NUL inside its fixed field.
// The installable key of exactly 128 'I' fills its field with no terminator.
TEST(BadInput, KeysAndValuesWithoutTerminatorAreReadWithinTheirFields) {
  const std::string key(200, 'K');    // more than the key's 128 units: no NUL inside them
  const std::string value(300, 'V');  // more than the value's 260 units
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["controllers"]["ctl"]["features"] =
      Items({{key, value}, {"Media Type", "Labels"}, {"Resolution", value}});
  description["controllers"]["ctl"]["installables"] = Items({{std::string(128, 'I'), "x"}});
  description["controllers"]["ctl"]["attributes"] = {
      {"vp", nlohmann::json::array({Items({{key, value}}), Items({{key, value}})})}};
  ServerHarness harness(description);
  const std::string ppd = harness.directory() + "/printer.ppd";
  std::filesystem::copy_file(SAMPLE_PPD, ppd);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  // The third argument "vp" is the attribute name whose "vp" entry in the description supplies the
  // VP attributes.
  const int64_t handle = client->Open(ppd, "ctl", "vp");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, handle, 2 | 16 | 32);
  // The overlong key names no keyword of the driver and the overlong value no option: only
  // the sound item arrives.
  EXPECT_EQ(Units(reply), u"*MediaType\0Labels\0\0\0"s);
  // Even when items overran their fields, each list taken from the library is handed back: the
  // features list once and the VP attributes twice.
  EXPECT_EQ(harness.CountCalls("ZQServerFreeFeaturesList"), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerFreeVPAttributes"), 2);
}
