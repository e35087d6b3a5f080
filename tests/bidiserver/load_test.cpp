// Load: 20 client processes with 10 connections each, all at once, against one server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/bidiserver/server_harness.h"

TEST(Load, TwentyClientsWithTenConnectionsEach) {
  constexpr int kClients = 20;
  constexpr int kConnections = 10;
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["controllers"]["ctl"]["features"] = Items({{"Duplex", "DuplexTumble"}});
  description["discovery"] = {{"text", "p"}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  const std::string ppd = harness.directory() + "/printer.ppd";
  std::filesystem::copy_file(SAMPLE_PPD, ppd);

  std::string script, expected;
  for (int i = 1; i <= kConnections; ++i) {
    script += "open " + ppd + " ctl vp\n";
    expected += "h" + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= kConnections; ++i) {
    const std::string h = "h" + std::to_string(i);
    script += "request " + h + " 6\nwait-connected " + h + "\nis-connected " + h + " CTL\n" +
              "start-get-ppd " + h + " /nonexistent/dir/p.ppd\nget-settings " + h + " 2\n";
    expected += "1\n1\n1\n*Duplex\tDuplexTumble\n";
  }
  for (int i = 1; i <= kConnections; ++i) script += "close h" + std::to_string(i) + "\n";

  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (int c = 0; c < kClients; ++c) {
    ChildProcess::Options options;
    options.environment = harness.Environment();
    options.inputPipe = true;
    options.outputPath = harness.directory() + "/client" + std::to_string(c) + ".out";
    clients.push_back(std::make_unique<ChildProcess>(
        BIDICTL_PROGRAM,
        std::vector<std::string>{"--library", harness.library(), "--no-start", "batch"}, options));
  }
  for (auto& client : clients) client->Write(script);
  for (auto& client : clients) client->CloseInput();
  for (int c = 0; c < kClients; ++c) {
    EXPECT_EQ(clients[c]->Wait(240000), std::optional<int>(0)) << "client " << c;
    std::ifstream file(harness.directory() + "/client" + std::to_string(c) + ".out");
    std::stringstream output;
    output << file.rdbuf();
    EXPECT_EQ(output.str(), expected) << "client " << c;
  }
  constexpr int kTotal = kClients * kConnections;
  EXPECT_EQ(harness.CountCalls("ZQServerConnect\tctl"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerGetPPD\t/nonexistent/dir/p.ppd"), kTotal);
  harness.ReleaseClient();
  // A clean exit: every connection was run down, and the sanitizer builds found no leak and
  // no race.
  ASSERT_EQ(harness.WaitForExit(120000), std::optional<int>(0));
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerGetFeaturesList"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerFreeFeaturesList"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerTerminate"), 1);
}
