// bidictl: its output, its exit statuses, batch mode, and starting the server as driver
// clients do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bidiserver/bidi_share.h"
#include "common/auto_mutex.h"
#include "tests/bidiserver/server_harness.h"
#include "tools/bidictl/text_output.h"

using namespace std::string_literals;

// Settings text is a series of lists. Each pair is a key and a value separated by NUL, and a list
// ends with an extra NUL. The output is one line per pair, key TAB value, with tab, newline and
// backslash escaped, and non-ASCII characters written as UTF-8. Input with no terminator is read
// only up to its end.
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
  // The bytes "A\0" decode to 'A'. The bytes FF FE, read little-endian, give U+FEFF. The lone
  // trailing byte 01 cannot form a unit and is dropped.
  EXPECT_EQ(DecodeUtf16Le("A\0\xFF\xFE\x01"s), u"A\uFEFF");
}

TEST(Bidictl, OneShotCommandsAndExitStatuses) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["discovery"] = {{"text", "found\tit"}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  std::string out;
  const std::vector<std::string> open = {"--ppd", "/p.ppd", "--address", "ctl"};
  // Each run puts --ppd and --address first, so every command opens its own handle. `out` is
  // overwritten on each run.
  auto run = [&](std::vector<std::string> command) {
    command.insert(command.begin(), open.begin(), open.end());
    return harness.Bidictl(command, &out);
  };
  // The exit status is 0 when the printed result is 1, 1 when it is 0 (as for "is-connected
  // other"), and 2 for usage errors such as an unknown command, an extra argument or a count that
  // is not a number.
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
  // Without --ppd the handle is null, which is reported as a result of 0, so the exit status is 1.
  EXPECT_EQ(harness.Bidictl({"--address", "ctl", "wait-connected"}, &out), 1)
      << "no PPD path: a null handle";
  // Run directly, without the arguments the harness would add, bidictl names no server and exits
  // with 2. It also exits with 2 for an endpoint path where nothing listens.
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM, {"wait-connected"}, harness.Environment(), &out), 2);
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM,
                     {"--endpoint", harness.directory() + "/nothing", "--ppd", "/p", "--address",
                      "ctl", "wait-connected"},
                     harness.Environment(), &out),
            2);
}

// Batch mode reads commands from standard input over one client connection and skips comment lines
// and blank lines. Each "open" prints the next handle name: h1, h2, and so on.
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
  // The output traces as follows. The two opens print h1 and h2. Waiting on h1 prints 1 (ctl
  // connects) and on h2 prints 0 (elsewhere does not). "is-connected h1 CTL" prints 1 because
  // address case is ignored. The wait on h1 after its close, on "null" and on h9 print nothing.
  EXPECT_EQ(out, "h1\nh2\n1\n0\n1\n");
  // One connect for ctl and one for elsewhere. The server wrote two shutdown lines, matching the
  // two handles that were opened.
  EXPECT_EQ(harness.CountCalls("ZQServerConnect"), 2);
  EXPECT_EQ(harness.Output(), "Request to shutdown\nRequest to shutdown\n");

  // A new batch run starts its handle names again at h1. With no failing line it exits with 0.
  EXPECT_EQ(harness.Bidictl({"batch"}, &out, "open /p.ppd ctl\nwait-connected h1\n"), 0);
  EXPECT_EQ(out, "h1\n1\n");
}

// The harness server is not started here. Short check and idle intervals let a server that bidictl
// starts stop quickly by itself.
TEST(Bidictl, StartsTheServerWhenNothingListens) {
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 300;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  std::string out;
  EXPECT_EQ(harness.Bidictl({"--ppd", "/p.ppd", "--address", "ctl", "wait-connected"}, &out), 2)
      << "--no-start: nothing listens";
  // With --library, bidictl starts a server when nothing listens at the endpoint and then runs the
  // command against it.
  std::vector<std::string> arguments = {
      "--library", harness.library(), "--ppd", "/p.ppd", "--address", "ctl", "wait-connected"};
  EXPECT_EQ(RunToEnd(BIDICTL_PROGRAM, arguments, harness.Environment(), &out), 0);
  EXPECT_EQ(out, "1\n");
  // The server it started stops by itself once idle and takes its endpoint along.
  harness.ReleaseClient();
  // Once idle, the started server removes its endpoint and calls ZQServerTerminate exactly once.
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(harness.endpoint()); }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerTerminate") == 1; }, 20000));
}

namespace {

// `text` has `piece` in it; says what it had instead.
::testing::AssertionResult Contains(const std::string& text, const std::string& piece) {
  if (text.find(piece) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" lacks \"" << piece << "\"";
}

// Runs bidictl with the harness's environment, an optional working directory and optional standard
// input. It captures the exit code, stdout and stderr.
RunResult RunBidictl(const ServerHarness& harness, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory = "", const std::string& input = "") {
  return RunCapturing(BIDICTL_PROGRAM, arguments, {harness.Environment(), input, workingDirectory});
}

// Where a server that bidictl started writes its diagnostics.
std::string ServerLog(const ServerHarness& harness) { return harness.endpoint() + ".log"; }

// Lets a server that bidictl started stop by itself.
void ExpectStartedServerStops(ServerHarness& harness) {
  harness.ReleaseClient();
  EXPECT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerTerminate") == 1; }, 20000));
}

}  // namespace

// Help and version exit with 0. Each usage error below must exit with 2, print nothing on stdout
// and print its complaint on stderr.
TEST(Bidictl, HelpVersionAndUsageErrors) {
  ServerHarness harness;
  const std::string library = harness.library();
  RunResult help = RunBidictl(harness, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* piece :
       {"usage: bidictl", "1 connect", "32 second", "batch", "exit status", "BIDI_RUNTIME_DIR"}) {
    EXPECT_TRUE(Contains(help.out, piece));
  }
  RunResult version = RunBidictl(harness, {"--library", library, "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "bidictl " BIDI_VERSION "\n");

  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  } cases[] = {
      {{"--library", library, "wait-connected", "--ppd"}, "bidictl: --ppd needs a value"},
      {{"--library", "", "wait-connected"}, "bidictl: --library needs a value"},
      {{"--library", library, "--frob", "wait-connected"}, "bidictl: unknown option --frob"},
      {{"--library", library}, "bidictl: no command given"},
      {{"wait-connected"}, "bidictl: name the server: --library LIBRARY or --endpoint SOCKET"},
      {{"--library", library, "--endpoint", "/e", "wait-connected"},
       "bidictl: --library and --endpoint exclude each other"},
      {{"--library", library, "frobnicate"}, "bidictl: unknown command frobnicate"},
      {{"--library", library, "get-settings"}, "bidictl: get-settings takes 1 argument"},
      {{"--library", library, "batch", "now"}, "bidictl: batch takes no arguments"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunBidictl(harness, c.arguments);
    EXPECT_EQ(run.code, 2) << c.complaint;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, c.complaint + "\n"));
  }
  // Usage errors are detected before any server is started, so no server log file is created.
  EXPECT_FALSE(std::filesystem::exists(ServerLog(harness))) << "no server for a usage error";
}

// Relative PPD paths, and the destination of a fetched PPD, are resolved against the client's
// working directory, not the server's.
TEST(Bidictl, RelativePathsAreTheClients) {
  nlohmann::json description = ServerHarness::DefaultDescription();
  description["controllers"]["ctl"]["ppd"] = SAMPLE_PPD;
  description["controllers"]["ctl"]["features"] = Items({{"Resolution", "1200dpi"}});
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());  // in the test's working directory
  const std::string client = harness.directory() + "/client";
  std::filesystem::create_directory(client);
  std::filesystem::copy_file(SAMPLE_PPD, client + "/printer.ppd");

  RunResult run = RunBidictl(harness,
                             {"--library", harness.library(), "--no-start", "--ppd", "printer.ppd",
                              "--address", "ctl", "get-settings", "2"},
                             client);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "*Resolution\t1200dpi\n");

  run = RunBidictl(harness, {"--library", harness.library(), "--no-start", "batch"}, client,
                   "open printer.ppd ctl\nget-ppd h1 fetched.ppd\nstart-get-ppd h1 fetched.ppd\n");
  EXPECT_EQ(run.code, 0) << run.err;
  // get-ppd and start-get-ppd both print 1 for "fetched.ppd" in the client directory, and the
  // fetched file equals the sample PPD.
  EXPECT_EQ(run.out, "h1\n1\n1\n") << "the same absolute destination both times";
  EXPECT_EQ(ReadWhole(client + "/fetched.ppd"), ReadWhole(SAMPLE_PPD));
}

// Only the library's file name is passed, run from the directory that holds it. The server log
// shows that the server received the absolute path.
TEST(Bidictl, StartsTheServerForABareLibraryName) {
  ServerHarness::Options options;
  options.checkMs = 50;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  const std::string bare = std::filesystem::path(harness.library()).filename();
  const RunResult run = RunBidictl(
      harness, {"--library", bare, "--ppd", "/p.ppd", "--address", "ctl", "wait-connected"},
      harness.directory());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "1\n");
  EXPECT_TRUE(Contains(ReadWhole(ServerLog(harness)), "<6>serving " + harness.library() + " at "))
      << "the server was given the absolute path";
  ExpectStartedServerStops(harness);
}

// There are three start failures: a library missing an entry point, a library file that does not
// exist, and a server program that does not exist. Each must exit with 2 and give its specific
// reason rather than the generic "did not come up".
TEST(Bidictl, ReportsWhyAStartedServerLeft) {
  ServerHarness::Options incomplete;
  incomplete.library = INCOMPLETE_LIBRARY;
  ServerHarness harness(ServerHarness::DefaultDescription(), incomplete);
  const std::string missingLibrary = harness.directory() + "/absent.so";
  struct Case {
    std::string library;
    std::string server;
    std::string reason;
  } cases[] = {
      {harness.library(), BIDISERVER_PROGRAM,
       "bidictl: the controller library " + harness.library() +
           " lacks the entry point ZQServerGetPPD\n"},
      {missingLibrary, BIDISERVER_PROGRAM,
       "bidictl: cannot load the controller library: " + missingLibrary},
      {harness.library(), harness.directory() + "/no-server",
       "bidictl: cannot start " + harness.directory() + "/no-server: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult run =
        RunBidictl(harness, {"--library", c.library, "--server", c.server, "--ppd", "/p.ppd",
                             "--address", "ctl", "wait-connected"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, c.reason));
    EXPECT_FALSE(Contains(run.err, "did not come up"));
  }
  EXPECT_TRUE(Contains(ReadWhole(ServerLog(harness)), "<3>the controller library "))
      << "the log keeps the server's diagnostics";
}

// Adding an instance to the shared record under its mutex makes it look as if another server still
// runs. The started server logs that it is turned away. Once the instance is removed, bidictl must
// still succeed by starting a server again.
TEST(Bidictl, StartsAgainWhileAnotherServerStillCounts) {
  ServerHarness::Options options;
  options.checkMs = 50;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  {
    AutoLock hold(harness.instanceMutex());
    harness.record().AddInstance();  // as a server does until its exit handler ran
  }
  ChildProcess::Options childOptions;
  childOptions.environment = harness.Environment();
  childOptions.outputPath = harness.directory() + "/bidictl.out";
  childOptions.errorPath = harness.directory() + "/bidictl.err";
  ChildProcess bidictl(
      BIDICTL_PROGRAM,
      {"--library", harness.library(), "--ppd", "/p.ppd", "--address", "ctl", "wait-connected"},
      childOptions);
  ASSERT_TRUE(bidictl.started());
  const bool turnedAway = WaitUntil([&] {
    return ReadWhole(ServerLog(harness)).find("another server already serves") != std::string::npos;
  });
  {
    AutoLock hold(harness.instanceMutex());
    harness.record().RemoveInstance();
  }
  EXPECT_TRUE(turnedAway);
  EXPECT_EQ(bidictl.Wait(20000), std::optional<int>(0)) << ReadWhole(childOptions.errorPath);
  EXPECT_EQ(ReadWhole(childOptions.outputPath), "1\n");
  ExpectStartedServerStops(harness);
}

// The pipe is made before bidictl is spawned. Only its reader is close-on-exec, so bidictl
// inherits the writer. After the test closes its own writer, the reader sees end of file only if
// no started server still holds that writer.
TEST(Bidictl, TheStartedServerHoldsNoDescriptorOfTheClient) {
  ServerHarness::Options options;
  options.checkMs = 50;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);  // both ends inherited, as a shell's pipe would be
  ::fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
  const RunResult run = RunBidictl(harness, {"--library", harness.library(), "--ppd", "/p.ppd",
                                             "--address", "ctl", "wait-connected"});
  ::close(pipeEnds[1]);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(harness.endpoint())) << "the server still runs";
  pollfd reader{pipeEnds[0], POLLIN, 0};
  const bool ended = ::poll(&reader, 1, 5000) == 1;
  EXPECT_TRUE(ended) << "the server still holds the pipe's writer";
  char byte;
  if (ended) {
    // A read of 0 bytes confirms end of file, meaning no writer remains open.
    EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0);
  }
  ::close(pipeEnds[0]);
  ExpectStartedServerStops(harness);
}

// The test runs once as a one-shot command and once in batch mode. The library's connect is
// delayed by 5 s, and the server is killed while bidictl waits on that call.
TEST(Bidictl, ALostConnectionIsNoResult) {
  for (const bool batch : {false, true}) {
    nlohmann::json description = ServerHarness::DefaultDescription();
    description["delayMs"] = {{"ZQServerConnect", 5000}};
    ServerHarness harness(description);
    std::unique_ptr<ChildProcess> server = harness.Spawn();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(harness.endpoint()); }));
    ChildProcess::Options childOptions;
    childOptions.environment = harness.Environment();
    childOptions.outputPath = harness.directory() + "/bidictl.out";
    childOptions.errorPath = harness.directory() + "/bidictl.err";
    childOptions.inputPipe = true;
    std::vector<std::string> arguments = {"--library", harness.library(), "--no-start"};
    if (batch) {
      arguments.push_back("batch");
    } else {
      arguments.insert(arguments.end(), {"--ppd", "/p.ppd", "--address", "ctl", "wait-connected"});
    }
    ChildProcess bidictl(BIDICTL_PROGRAM, arguments, childOptions);
    bidictl.Write("open /p.ppd ctl\nwait-connected h1\nwait-connected h1\n");
    bidictl.CloseInput();
    ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerConnect") == 1; }));
    server->Kill();  // in the middle of the call
    EXPECT_EQ(bidictl.Wait(20000), std::optional<int>(2));
    // In batch mode "h1" was already printed by the open. No wait result may follow it, and the
    // exit status is 2.
    EXPECT_EQ(ReadWhole(childOptions.outputPath), batch ? "h1\n" : "") << "no result printed";
    EXPECT_TRUE(Contains(ReadWhole(childOptions.errorPath),
                         "bidictl: lost the connection to the server: "));
  }
}

// Address comparison ignores letter case, including non-ASCII letters such as Ü and ü. Replacing Ü
// with the different letter U must not match.
TEST(Bidictl, IsConnectedComparesAddressesInAnyLetterCase) {
  const nlohmann::json description = {{"controllers", {{"Drucker-Büro", {{"connect", true}}}}}};
  ServerHarness harness(description);
  ASSERT_TRUE(harness.Start());
  std::string out;
  struct Case {
    std::string address;
    std::string result;
  } cases[] = {
      {"Drucker-Büro", "1\n"},
      {"DRUCKER-BÜRO", "1\n"},
      {"drucker-büro", "1\n"},
      {"DRUCKER-BURO", "0\n"},
  };
  for (const Case& c : cases) {
    harness.Bidictl({"--ppd", "/p.ppd", "--address", "Drucker-Büro", "is-connected", c.address},
                    &out);
    EXPECT_EQ(out, c.result) << c.address;
  }
}
