// The server process among its surroundings: a working directory that holds the library,
// and a standard output whose reader has gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/bidiserver/server_harness.h"

namespace {

// A server process of the harness's library, started with `options` on top of the
// harness's environment, and serving once its endpoint answers.
std::unique_ptr<ChildProcess> StartServer(ServerHarness& harness, const std::string& library,
                                          ChildProcess::Options options) {
  options.environment = harness.Environment();
  auto server = std::make_unique<ChildProcess>(BIDISERVER_PROGRAM,
                                               std::vector<std::string>{library}, options);
  const bool serving = WaitUntil([&] {
    if (!server->Running()) return true;
    try {
      Client probe(harness.endpoint());
      return true;
    } catch (...) {
      return false;
    }
  });
  EXPECT_TRUE(serving && server->Running()) << "the server did not come up";
  return server;
}

bool Connects(ServerHarness& harness) {
  auto client = harness.Connect();
  return (*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")) == 1;
}

}  // namespace

TEST(ServerProcess, LoadsABareLibraryNameFromItsWorkingDirectory) {
  ServerHarness harness;
  ChildProcess::Options options;
  options.workingDirectory = harness.directory();
  std::unique_ptr<ChildProcess> server =
      StartServer(harness, std::filesystem::path(harness.library()).filename(), options);
  EXPECT_TRUE(Connects(harness));
  harness.ReleaseClient();
  EXPECT_EQ(server->Wait(20000), std::optional<int>(0));
}

TEST(ServerProcess, OutlivesTheReaderOfItsStandardOutput) {
  ServerHarness harness;
  ChildProcess::Options options;
  options.outputPipe = true;
  std::unique_ptr<ChildProcess> server = StartServer(harness, harness.library(), options);
  server->CloseOutputReader();
  // Closing a connection writes "Request to shutdown", which now meets a broken pipe.
  EXPECT_TRUE(Connects(harness));
  EXPECT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerDisconnect") == 1; }));
  EXPECT_TRUE(server->Running());
  EXPECT_TRUE(Connects(harness)) << "another client is still served";
  harness.ReleaseClient();
  EXPECT_EQ(server->Wait(20000), std::optional<int>(0)) << "not ended by SIGPIPE (141)";
}
