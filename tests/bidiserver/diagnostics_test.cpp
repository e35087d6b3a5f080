// What the server says on standard error when something goes wrong, and its help.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/bidiserver/server_harness.h"

namespace fs = std::filesystem;

namespace {

// `name` is used three times: as the gtest case name, to pick the incomplete library, and as the
// label in failure messages.
struct StartFailure {
  const char* name;
  std::vector<std::string> arguments;  // "LIBRARY" stands for the harness's library copy
  bool runtimeDirectoryIsAFile;
  std::vector<std::string> expected;  // in the diagnostics, in order of appearance
};

}  // namespace

class ServerStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(ServerStartFailure, ExitsZeroSayingWhy) {
  const StartFailure& failure = GetParam();
  ServerHarness::Options options;
  // No record is held by the test, so the server is alone and nothing keeps it alive after its
  // failure.
  options.openRecord = false;
  if (std::string(failure.name) == "missing_entry_point") options.library = INCOMPLETE_LIBRARY;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  std::map<std::string, std::string> environment = harness.Environment();
  if (failure.runtimeDirectoryIsAFile) {
    const std::string file = harness.directory() + "/not-a-directory";
    std::ofstream(file) << "x";
    // The runtime directory names a regular file, which the server must refuse.
    environment["BIDI_RUNTIME_DIR"] = file;
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : failure.arguments) {
    arguments.push_back(argument == "LIBRARY" ? harness.library() : argument);
  }
  const std::string errors = harness.directory() + "/errors";
  ChildProcess::Options childOptions;
  childOptions.environment = environment;
  childOptions.errorPath = errors;
  ChildProcess server(BIDISERVER_PROGRAM, arguments, childOptions);
  // Every start failure still exits 0 within 20 seconds.
  EXPECT_EQ(server.Wait(20000), std::optional<int>(0));
  const std::string said = ReadWhole(errors);
  // `from` moves past each match, so the parts must appear in order. A missing part leaves `from`
  // where it was, so later parts are still searched for.
  size_t from = 0;
  for (const std::string& part : failure.expected) {
    const size_t at = said.find(part, from);
    EXPECT_NE(at, std::string::npos) << "missing \"" << part << "\" in:\n" << said;
    if (at != std::string::npos) from = at + part.size();
  }
  // A server that failed to start must leave no endpoint behind.
  EXPECT_FALSE(fs::exists(harness.endpoint()));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ServerStartFailure,
    ::testing::Values(
        StartFailure{"no_argument", {}, false, {"<3>", "no controller library named"}},
        StartFailure{"unloadable_library",
                     {"/nonexistent/zq.so"},
                     false,
                     {"<3>", "cannot load the controller library", "/nonexistent/zq.so"}},
        StartFailure{"missing_entry_point",
                     {"LIBRARY"},
                     false,
                     {"<3>", "lacks the entry point ZQServerGetPPD"}},
        StartFailure{"runtime_directory_not_a_directory",
                     {"LIBRARY"},
                     true,
                     {"<3>", "runtime directory", "not-a-directory", "not a directory"}}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

// Initialisation fails on the first connection's wait, which gives 0. The server must say so, say
// what it serves, and say why it stopped when the client left.
TEST(ServerDiagnostics, FailedInitialisationAndIdleStopAreSaid) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["fail"] = {"ZQServerInitialize"};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  auto client = harness.Connect();
  EXPECT_EQ((*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")), 0);
  client.reset();
  harness.ReleaseClient();
  ASSERT_EQ(harness.WaitForExit(), std::optional<int>(0));
  const std::string said = harness.ErrorOutput();
  EXPECT_NE(said.find("<6>serving " + harness.library()), std::string::npos) << said;
  EXPECT_NE(said.find("<4>ZQServerInitialize failed with status -1"), std::string::npos) << said;
  EXPECT_NE(said.find("<6>no client for"), std::string::npos) << said;
}

TEST(ServerDiagnostics, ASecondServerSaysWhyItLeaves) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  // Started while the first server serves. It must leave with status 0 and say why.
  auto second = harness.Spawn();
  EXPECT_EQ(second->Wait(20000), std::optional<int>(0));
  EXPECT_NE(harness.ErrorOutput().find("<6>another server already serves"), std::string::npos)
      << harness.ErrorOutput();
}

TEST(ServerDiagnostics, HelpAndVersionGoToStandardOutputAndCreateNothing) {
  char pattern[] = "/tmp/bidi-test-XXXXXX";
  const std::string directory = ::mkdtemp(pattern);
  const std::string runtime = directory + "/runtime";
  // Both options go through one loop: each must exit 0 and print its text to standard output. The
  // runtime directory named in the environment must still not exist afterwards.
  for (const std::string option : {"--help", "--version"}) {
    std::string output;
    EXPECT_EQ(RunToEnd(BIDISERVER_PROGRAM, {option}, {{"BIDI_RUNTIME_DIR", runtime}}, &output), 0);
    EXPECT_NE(output.find(option == "--help" ? "usage: bidiserver LIBRARY" : "bidiserver "),
              std::string::npos)
        << output;
  }
  EXPECT_FALSE(fs::exists(runtime)) << "nothing named may be created";
  fs::remove_all(directory);
}

TEST(ServerDiagnostics, APpdThatCannotBeCompiledIsSaidOnceWithItsLine) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  const std::string ppd = harness.directory() + "/broken.ppd";
  std::string text = ReadWhole(SAMPLE_PPD);
  const int brokenLine = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 2;
  text += "*Broken: \"v\n" + std::string(300, 'x') + "\n\"\n";  // too long to read past
  std::ofstream(ppd) << text;
  // Two connections each ask for settings from the broken PPD. The error must still be written
  // only once.
  for (int connection = 0; connection < 2; ++connection) {
    auto client = harness.Connect();
    bidi::rpc::WideText reply;
    (*client)->BiDiGetSettings(reply, client->Open(ppd, "ctl"), 2);
    EXPECT_EQ(reply.result, 0);
  }
  const std::string said = harness.ErrorOutput();
  const std::string expected = "<3>" + ppd + ":" + std::to_string(brokenLine) + ": ";
  const size_t first = said.find(expected);
  EXPECT_NE(first, std::string::npos) << said;
  // The search starts one past the first hit, so a second identical line anywhere after it fails
  // the test.
  EXPECT_EQ(said.find(expected, first + 1), std::string::npos) << "said once:\n" << said;
}
