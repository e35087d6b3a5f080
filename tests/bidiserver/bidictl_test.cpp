// bidictl: its output, its exit statuses, batch mode, and starting the server as driver
// clients do.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/bidiserver/server_harness.h"
#include "tools/bidictl/text_output.h"

using namespace std::string_literals;

TEST(BidictlOutput, SettingsTextOnePairPerLineEscaped) {
  struct Case {
    std::u16string text;
    std::string lines;
  } cases[] = {
      {u"*Duplex\0None\0\0\0"s, "*Duplex\tNone\n"},
      {u"*A\0x\0\0*B\0y\0*C\0z\0\0\0"s, "*A\tx\n*B\ty\n*C\tz\n"},  // second list: two pairs
      {u"*Note\0a\tb\nc\\d\0\0\0"s, "*Note\ta\\tb\\nc\\\\d\n"},
      {u"*Media\0\u00e9\u65e5\0\0\0"s, "*Media\t\xC3\xA9\xE6\x97\xA5\n"},  // UTF-8 out
      {u"\0"s, ""},
      {u"*Cut"s, "*Cut\t\n"},  // no terminator: read to the end, never past it
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSettingsText(c.text), c.lines);
  EXPECT_EQ(DecodeUtf16Le("A\0\xFF\xFE\x01"s), u"A\uFEFF");
}

TEST(Bidictl, OneShotCommandsAndExitStatuses) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["discovery"] = {{"text", "found\tit"}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  std::string out;
  const std::vector<std::string> open = {"--ppd", "/p.ppd", "--address", "ctl"};
  auto run = [&](std::vector<std::string> command) {
    command.insert(command.begin(), open.begin(), open.end());
    return harness.Bidictl(command, &out);
  };
  EXPECT_EQ(run({"wait-connected"}), 0);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(run({"is-connected", "other"}), 1);
  EXPECT_EQ(out, "0\n");
  EXPECT_EQ(run({"discover", "a", "b", "3"}), 0);
  EXPECT_EQ(out, "found\tit\n");
  EXPECT_EQ(run({"start-discovery", "a", "b", "x"}), 2) << "not a number";
  EXPECT_EQ(run({"request", "2"}), 0);
  EXPECT_EQ(run({"get-settings", "2"}), 1) << "no settings yet";
  EXPECT_EQ(out, "");
  EXPECT_EQ(run({"frobnicate"}), 2);
  EXPECT_EQ(run({"wait-connected", "extra"}), 2);
  EXPECT_EQ(harness.Bidictl({"--address", "ctl", "wait-connected"}, &out), 1)
      << "no PPD path: a null handle";
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM, {"wait-connected"}, harness.Environment(), &out), 2);
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM,
                     {"--endpoint", harness.directory() + "/nothing", "--ppd", "/p", "--address",
                      "ctl", "wait-connected"},
                     harness.Environment(), &out),
            2);
}

TEST(Bidictl, BatchOverOneClientConnection) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  std::string out;
  const int status = harness.Bidictl({"batch"}, &out,
                                     "# a comment\n"
                                     "\n"
                                     "open /p.ppd ctl vp\n"
                                     "open /p.ppd elsewhere\n"
                                     "wait-connected h1\n"
                                     "wait-connected h2\n"
                                     "is-connected h1 CTL\n"
                                     "close h1\n"
                                     "wait-connected h1\n"
                                     "wait-connected null\n"
                                     "wait-connected h9\n"
                                     "close h2\n");
  EXPECT_EQ(status, 2) << "an unknown handle name is a usage error; the batch goes on";
  EXPECT_EQ(out, "h1\nh2\n1\n0\n1\n");
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 2);
  EXPECT_EQ(harness.Output(), "Request to shutdown\nRequest to shutdown\n");

  EXPECT_EQ(harness.Bidictl({"batch"}, &out, "open /p.ppd ctl\nwait-connected h1\n"), 0);
  EXPECT_EQ(out, "h1\n1\n");
}

TEST(Bidictl, StartsTheServerWhenNothingListens) {
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 300;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  std::string out;
  EXPECT_EQ(harness.Bidictl({"--ppd", "/p.ppd", "--address", "ctl", "wait-connected"}, &out), 2)
      << "--no-start: nothing listens";
  std::vector<std::string> arguments = {
      "--library", harness.library(), "--ppd", "/p.ppd", "--address", "ctl", "wait-connected"};
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM, arguments, harness.Environment(), &out), 0);
  EXPECT_EQ(out, "1\n");
  // The server it started stops by itself once idle and takes its endpoint along.
  harness.ReleaseClient();
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(harness.endpoint()); }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerTerminate") == 1; }, 20000));
}
