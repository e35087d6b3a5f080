// Load: 20 client processes with 10 connections each, all at once, against one server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/bidiserver/server_harness.h"

// All twenty batch clients run one script over ten connections each, so 200 connections overlap
// and every client must print the same text.
TEST(Load, TwentyClientsWithTenConnectionsEach) {
  constexpr int kClients = 20;
  constexpr int kConnections = 10;
  nlohmann::json description = ServerHarness::DefaultDescription();
  // The one feature the controller reports; get-settings prints it as name, tab, value.
  description["controllers"]["ctl"]["features"] = Items({{"Duplex", "DuplexTumble"}});
  description["discovery"] = {{"text", "p"}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  const std::string ppd = harness.directory() + "/printer.ppd";
  std::filesystem::copy_file(SAMPLE_PPD, ppd);

  std::string script, expected;
  // Opens come first, so all ten handles exist before any is used; each open prints its handle's
  // name, h1 to h10, which the later commands refer to.
  for (int i = 1; i <= kConnections; ++i) {
    script += "open " + ppd + " ctl vp\n";
    expected += "h" + std::to_string(i) + "\n";
  }
  for (int i = 1; i <= kConnections; ++i) {
    const std::string h = "h" + std::to_string(i);
    script += "request " + h + " 6\nwait-connected " + h + "\nis-connected " + h + " CTL\n" +
              "start-get-ppd " + h + " /nonexistent/dir/p.ppd\nget-settings " + h + " 2\n";
    // Four lines per handle: wait-connected, is-connected and start-get-ppd print 1 each and
    // get-settings prints the feature; request prints nothing, and starting the fetch reports 1
    // even though its target directory does not exist.
    expected += "1\n1\n1\n*Duplex\tDuplexTumble\n";
  }
  for (int i = 1; i <= kConnections; ++i) script += "close h" + std::to_string(i) + "\n";

  // All processes start before any script is written, so their connections overlap instead of
  // running one after another.
  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(harness.StartBatch("client" + std::to_string(c) + ".out"));
  }
  for (auto& client : clients) client->Write(script);
  for (auto& client : clients) client->CloseInput();
  for (int c = 0; c < kClients; ++c) {
    EXPECT_EQ(clients[c]->Wait(240000), std::optional<int>(0)) << "client " << c;
    const std::string output =
        ReadWhole(harness.directory() + "/client" + std::to_string(c) + ".out");
    EXPECT_EQ(output, expected) << "client " << c;
  }
  constexpr int kTotal = kClients * kConnections;
  // One connect and one fetch per handle: 20 × 10 = 200 each.
  EXPECT_EQ(harness.CountCalls("ZQServerConnect\tctl"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerGetPPD\t/nonexistent/dir/p.ppd"), kTotal);
  // The counts below are read after the server exits, once every connection has been run down.
  harness.ReleaseClient();
  // A clean exit: every connection was run down, and the sanitizer builds found no leak and
  // no race.
  ASSERT_EQ(harness.WaitForExit(120000), std::optional<int>(0));
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerGetFeaturesList"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerFreeFeaturesList"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerTerminate"), 1);
}

// Shared handles under mixed calls: each connection's worker connects while its PPD fetch
// connects too, and half of them are closed while their fetch still runs. The simulated
// library logs any breach of its calling contract as a "violation" line.
TEST(Load, MixedCallsOnSharedHandlesKeepTheLibraryContract) {
  constexpr int kClients = 8;
  constexpr int kConnections = 8;
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["controllers"]["ctl"]["features"] = Items({{"Duplex", "DuplexTumble"}});
  description["controllers"]["ctl"]["ppd"] = SAMPLE_PPD;
  // The delays widen the window in which a connection's connect and its fetch's connect overlap.
  description["delayMs"] = {
      {"ZQServerConnect", 30}, {"ZQServerGetPPD", 30}, {"ZQServerGetFeaturesList", 10}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  const std::string ppd = harness.directory() + "/printer.ppd";
  std::filesystem::copy_file(SAMPLE_PPD, ppd);

  std::vector<std::unique_ptr<ChildProcess>> clients;
  std::vector<std::string> expected;
  for (int c = 0; c < kClients; ++c) {
    std::string script, output;
    for (int i = 1; i <= kConnections; ++i) {
      const std::string h = "h" + std::to_string(i);
      // A path of its own for each client and handle, so no two fetches write the same file.
      const std::string fetched =
          harness.directory() + "/fetched" + std::to_string(c) + "_" + std::to_string(i) + ".ppd";
      script +=
          "open " + ppd + " ctl\nrequest " + h + " 2\nstart-get-ppd " + h + " " + fetched + "\n";
      output += h + "\n1\n";
      // Even handles wait for their fetch and read settings before closing, while odd ones close
      // right after starting it; h1 prints two lines, its name and 1, and h2 adds two more, 1 and
      // the feature.
      if (i % 2 == 0) {
        script += "get-ppd " + h + " " + fetched + "\nget-settings " + h + " 2\n";
        output += "1\n*Duplex\tDuplexTumble\n";
      }
      script += "close " + h + "\n";
    }
    clients.push_back(harness.StartBatch("client" + std::to_string(c) + ".out"));
    clients.back()->Write(script);
    clients.back()->CloseInput();
    expected.push_back(output);
  }
  for (int c = 0; c < kClients; ++c) {
    EXPECT_EQ(clients[c]->Wait(240000), std::optional<int>(0)) << "client " << c;
    const std::string output =
        ReadWhole(harness.directory() + "/client" + std::to_string(c) + ".out");
    EXPECT_EQ(output, expected[c]) << "client " << c;
  }
  constexpr int kTotal = kClients * kConnections;
  std::string violations;
  // rfind at position 0 is a prefix test; matching lines are joined so that a failure shows every
  // violation at once.
  for (const std::string& line : harness.Calls()) {
    if (line.rfind("violation", 0) == 0) violations += line + "\n";
  }
  EXPECT_EQ(violations, "");
  // 8 × 8 = 64 connections, each connected, fetched and disconnected once.
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerGetPPD"), kTotal);
  EXPECT_EQ(harness.CountCalls("ZQServerDisconnect"), kTotal);
}
