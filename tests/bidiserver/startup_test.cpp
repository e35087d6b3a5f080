// Start-up of the real server process: arguments, the shared record, second instances,
// records left by killed servers, and libraries it must refuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "bidiserver/bidi_share.h"
#include "common/auto_mutex.h"
#include "tests/bidiserver/server_harness.h"

namespace fs = std::filesystem;

// Without a library argument the server exits with 0 and does not create the runtime directory it
// was given.
TEST(ServerStartup, NoArgumentExitsZeroCreatingNothing) {
  char pattern[] = "/tmp/bidi-test-XXXXXX";
  const std::string directory = ::mkdtemp(pattern);
  const std::string runtime = directory + "/runtime";
  ChildProcess::Options options;
  options.environment = {{"BIDI_RUNTIME_DIR", runtime}};
  ChildProcess server(BIDISERVER_PROGRAM, {}, options);
  EXPECT_EQ(server.Wait(20000), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(runtime)) << "nothing named may be created";
  fs::remove_all(directory);
}

TEST(ServerStartup, ServesAndStopsWhenIdle) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    // Counts are read under the instance mutex, the same lock the harness takes to count itself as
    // a client.
    AutoLock hold(harness.instanceMutex());
    EXPECT_EQ(harness.record().InstanceCount(), 1);
  }
  // The endpoint may be read and written only by its owner.
  EXPECT_EQ(fs::status(harness.endpoint()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  auto client = harness.Connect();
  const int64_t handle = client->Open("/printer.ppd", "ctl");
  EXPECT_NE(handle, 0);
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
  client.reset();
  // With the connection gone and the harness's count released, only the idle watchdog is left to
  // stop the server.
  harness.ReleaseClient();
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(harness.endpoint())) << "the endpoint goes with the server";
  {
    AutoLock hold(harness.instanceMutex());
    EXPECT_EQ(harness.record().InstanceCount(), 0);
  }
  // Initialised once, terminated once, after the connection left.
  EXPECT_EQ(harness.CountCalls("ZQServerInitialize"), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerTerminate"), 1);
  // Termination is the last call logged, after the connection's own calls.
  EXPECT_EQ(harness.Calls().back(), "ZQServerTerminate");
}

TEST(ServerStartup, SecondServerForTheSameFileNameLeavesAtOnce) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  // Same file name in another directory: same record, same endpoint.
  const std::string otherDirectory = harness.directory() + "/other";
  fs::create_directory(otherDirectory);
  const std::string sameName =
      otherDirectory + "/" + fs::path(harness.library()).filename().string();
  fs::copy_file(harness.library(), sameName);
  // The copy has the same file title, so the second server finds the running server's record and
  // exits 0 without initialising the library.
  auto second = harness.Spawn(sameName);
  EXPECT_EQ(second->Wait(20000), std::optional<int>(0));
  {
    AutoLock hold(harness.instanceMutex());
    EXPECT_EQ(harness.record().InstanceCount(), 1) << "the second server counted itself out";
  }
  auto client = harness.Connect();  // the first one still serves
  const int64_t handle = client->Open("/printer.ppd", "ctl");
  EXPECT_EQ((*client)->BiDiWaitConnected(handle), 1);
  EXPECT_EQ(harness.CountCalls("ZQServerInitialize"), 1);
}

TEST(ServerStartup, RecordLeftByKilledServerDoesNotStopTheNext) {
  // Nobody else holds the record, so the killed server's count dies with it.
  ServerHarness::Options options;
  // A longer idle period than the harness default of 300 ms.
  options.idleMs = 3000;
  options.openRecord = false;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  harness.server().Kill();
  // 128 + 9 follows the shell convention for a process ended by signal 9.
  EXPECT_EQ(harness.server().Wait(10000), std::optional<int>(128 + 9));
  // `Start` replaces the killed process with a fresh one on the same library and endpoint.
  ASSERT_TRUE(harness.Start()) << "a dead server's record and socket must not block the next";
  auto client = harness.Connect();
  EXPECT_EQ((*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")), 1);
}

TEST(ServerStartup, LibraryWithoutEveryEntryPointIsRefused) {
  ServerHarness::Options options;
  options.library = INCOMPLETE_LIBRARY;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  // The server is spawned rather than started, since it is expected to exit without ever serving.
  auto server = harness.Spawn();
  EXPECT_EQ(server->Wait(20000), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(harness.endpoint()));
  // The record is still open here because `openRecord` keeps its default.
  AutoLock hold(harness.instanceMutex());
  EXPECT_EQ(harness.record().InstanceCount(), 0);
}

TEST(ServerStartup, UnloadableLibraryIsRefused) {
  ServerHarness harness;
  // A library path that does not exist: the server still exits with 0 and creates no endpoint.
  auto server = harness.Spawn(harness.directory() + "/missing.so");
  EXPECT_EQ(server->Wait(20000), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(harness.endpoint()));
}
