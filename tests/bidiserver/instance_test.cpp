// What names an instance, on real processes: the record, the instance mutex and the endpoint
// live together in the runtime directory, belong to their user, follow their holders'
// lives (killed ones included), and work for every library file title.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bidiserver/bidi_share.h"
#include "common/auto_mutex.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/bidiserver/server_harness.h"
#include "tests/platform/child_process.h"

namespace fs = std::filesystem;

namespace {

// Used as the second user's uid and gid; the text "user 65534" expected below must match it.
constexpr uid_t kNobody = 65534;

// The record's name is the library file title, a colon, and the server base name in UTF-8.
std::string RecordName(const std::string& title) {
  return title + ":" + platform::WideToUtf8(CBiDiShare::kServerBaseName);
}

// Adds the process id and a per-process serial, e.g. "zqtwice4321_0". Runs at the same time and
// tests within one run then get different titles.
std::string UniqueTitle(const std::string& stem) {
  static int serial = 0;
  return stem + std::to_string(::getpid()) + "_" + std::to_string(serial++);
}

// The connection's wait must give 1, meaning a server is there and the controller connected.
void ExpectServed(ServerHarness& harness) {
  auto client = harness.Connect();
  EXPECT_EQ((*client)->BiDiWaitConnected(client->Open("/p.ppd", "ctl")), 1);
}

}  // namespace

TEST(Instances, ObjectsAnotherUserNamedAfterTheRecordDoNotStopTheServer) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  ServerHarness::Options options;
  options.openRecord = false;  // the other user comes first
  options.title = UniqueTitle("zqsquat");
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  // Everything the other user can create under names made from the record's: machine-wide
  // shared memory names, and (refused, the directory is private) the runtime directory.
  const std::string name = RecordName(options.title);
  const std::vector<std::string> squatted = {"/dev/shm/" + name, "/dev/shm/bidi." + name,
                                             "/dev/shm/bidi-open." + name};
  struct Cleanup {
    const std::vector<std::string>& paths;
    ~Cleanup() {
      std::error_code ignored;
      for (const std::string& path : paths) fs::remove(path, ignored);
    }
  } cleanup{squatted};
  // The child drops to the second user and creates whatever files it can under names made from the
  // record. Files inside the private runtime directory are expected to fail to open.
  platform_test::ChildProcess squatter([&](platform_test::ChildProcess&) {
    // The group is changed first, because once the uid is no longer root the process may not
    // change its gid.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    for (const std::string& path : squatted) std::ofstream(path) << "taken";
    std::ofstream(harness.recordPath()) << "taken";
    std::ofstream(harness.endpoint()) << "taken";
    return 0;
  });
  // Exit 0 only shows that the privilege drop worked; failed file writes are not checked here,
  // while the next line checks one file directly.
  ASSERT_EQ(squatter.Wait(), 0);
  ASSERT_TRUE(fs::exists(squatted[0]));
  ASSERT_TRUE(harness.Start()) << harness.ErrorOutput();
  ExpectServed(harness);
}

TEST(Instances, TwoRuntimeDirectoriesAreIndependent) {
  ServerHarness::Options options;
  // Both harnesses use the same title, each with its own directory, so only the directory
  // separates the two instances.
  options.title = UniqueTitle("zqtwice");  // one library file title in both directories
  ServerHarness first(ServerHarness::DefaultDescription(), options);
  ServerHarness second(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(first.Start()) << first.ErrorOutput();
  ASSERT_TRUE(second.Start()) << second.ErrorOutput();
  ExpectServed(first);
  ExpectServed(second);
}

TEST(Instances, AKilledBidictlNoLongerKeepsTheServer) {
  ServerHarness::Options options;
  options.checkMs = 50;
  options.idleMs = 200;
  // The test holds no client of its own, so only bidictl's count keeps the server alive.
  options.holdClient = false;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  std::unique_ptr<ChildProcess> bidictl = harness.StartBatch();
  bidictl->Write("open /p.ppd ctl\nwait-connected h1\n");
  ASSERT_TRUE(WaitUntil([&] { return harness.CountCalls("ZQServerConnect") == 1; }));
  {
    // The record is read under the instance mutex, so the count is not read while a holder changes
    // it.
    AutoLock hold(harness.instanceMutex());
    EXPECT_EQ(harness.record().ClientCount(), 1u);
  }
  bidictl->Kill();
  // 128 + 9 is how Wait reports a child ended by signal 9.
  EXPECT_EQ(bidictl->Wait(10000), std::optional<int>(128 + 9));
  // The short check and idle times let the server find the dead client, take back its count and
  // exit within 10 seconds.
  EXPECT_EQ(harness.WaitForExit(10000), std::optional<int>(0)) << "the dead client held it";
  AutoLock hold(harness.instanceMutex());
  EXPECT_EQ(harness.record().ClientCount(), 0u) << "the dead client's count was taken back";
}

TEST(Instances, AServerKilledWhileAClientHoldsTheRecordIsReplaced) {
  ServerHarness harness;  // this test holds the record as a client throughout
  ASSERT_TRUE(harness.Start());
  harness.server().Kill();
  EXPECT_EQ(harness.server().Wait(10000), std::optional<int>(128 + 9));
  {
    AutoLock hold(harness.instanceMutex());
    // The killed server never removed itself, so the record still counts it as an instance.
    EXPECT_EQ(harness.record().InstanceCount(), 1) << "the dead server is still counted";
  }
  // A new start must treat the dead instance as gone and serve, with only itself counted as live.
  ASSERT_TRUE(harness.Start()) << harness.ErrorOutput();
  ExpectServed(harness);
  AutoLock hold(harness.instanceMutex());
  EXPECT_EQ(harness.record().LiveInstanceCount(), 1) << "the new server alone";
}

TEST(Instances, TheRecordFileGoesWithItsLastHolder) {
  {
    ServerHarness::Options options;
    options.openRecord = false;  // the server is the only holder
    ServerHarness harness(ServerHarness::DefaultDescription(), options);
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(fs::exists(harness.recordPath()));
    EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(harness.recordPath()));
  }
  ServerHarness harness;  // a client outlives the server
  ASSERT_TRUE(harness.Start());
  // The server exits, but the test still holds the record, so the file stays until CloseRecord.
  harness.ReleaseClient();
  EXPECT_EQ(harness.WaitForExit(), std::optional<int>(0));
  EXPECT_TRUE(fs::exists(harness.recordPath())) << "this test still holds it";
  harness.CloseRecord();
  EXPECT_FALSE(fs::exists(harness.recordPath()));
  EXPECT_FALSE(fs::exists(harness.endpoint()));
}

TEST(Instances, ALongLibraryFileTitleWorksEndToEnd) {
  ServerHarness::Options options;
  options.title = UniqueTitle("zqlong");
  // Padded with 'x' to 60 characters.
  options.title.resize(60, 'x');
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  // 107 is the longest path a Unix socket address holds on Linux, leaving room for the terminating
  // NUL. The full endpoint name must exceed it for the test to exercise a name that cannot be used
  // as is.
  ASSERT_GT(harness.directory().size() + 1 + RecordName(options.title).size(), 107u)
      << "the full endpoint name must not fit a socket path for this test to mean anything";
  ASSERT_TRUE(harness.Start()) << harness.ErrorOutput();
  ExpectServed(harness);
  std::string out;
  EXPECT_EQ(harness.Bidictl({"batch"}, &out, "open /p.ppd ctl\nwait-connected h1\n"), 0);
  // "h1" is printed by the open and "1" by the wait.
  EXPECT_EQ(out, "h1\n1\n");
}

TEST(Instances, AnObjectInTheWayIsNamedOnStandardError) {
  // The lock file's name is the escaped instance mutex name with ".lock" added.
  const std::string mutexFile =
      platform::EscapeFileName(platform::WideToUtf8(CBiDiShare::kInstanceMutexName)) + ".lock";
  const std::string recordProblem = "cannot open the shared instance record: record file ";
  const std::string mutexProblem = "cannot open the instance mutex: lock file ";
  struct Case {
    const char* what;
    bool needsRoot;
    std::string problem;
    std::function<std::string(ServerHarness&)> block;  // puts it in the way; its path
    std::string why;
  } cases[] = {
      {"a symbolic link for the record", false, recordProblem,
       [](ServerHarness& h) {
         fs::create_symlink(h.directory() + "/elsewhere", h.recordPath());
         return h.recordPath();
       },
       "it is a symbolic link"},
      {"another user's record", true, recordProblem,
       [](ServerHarness& h) {
         std::ofstream(h.recordPath()) << "taken";
         EXPECT_EQ(::chown(h.recordPath().c_str(), kNobody, kNobody), 0);
         return h.recordPath();
       },
       "it belongs to user 65534"},
      {"a symbolic link for the instance mutex", false, mutexProblem,
       [&](ServerHarness& h) {
         const std::string path = h.directory() + "/" + mutexFile;
         // Any file already at that name is removed, so the link can take its place.
         fs::remove(path);
         fs::create_symlink(h.directory() + "/elsewhere", path);
         return path;
       },
       "it is a symbolic link"},
  };
  for (const Case& c : cases) {
    // Cases that need root are skipped without root; the remaining cases still run.
    if (c.needsRoot && ::geteuid() != 0) continue;  // the other cases still run
    SCOPED_TRACE(c.what);
    ServerHarness::Options options;
    options.openRecord = false;
    ServerHarness harness(ServerHarness::DefaultDescription(), options);
    // The path that was put in the way plus the reason; both the server and bidictl must print it.
    const std::string problem = c.block(harness) + ": " + c.why;
    auto server = harness.Spawn();
    EXPECT_EQ(server->Wait(20000), std::optional<int>(0));
    // The whole line must match, from the "<3>" prefix to the newline.
    EXPECT_NE(harness.ErrorOutput().find("<3>" + c.problem + problem + "\n"), std::string::npos)
        << harness.ErrorOutput();
    // The problem stops the server before it initialises the library.
    EXPECT_EQ(harness.CountCalls("ZQServerInitialize"), 0);

    // bidictl names it too.
    ChildProcess::Options bidictlOptions;
    bidictlOptions.environment = harness.Environment();
    bidictlOptions.errorPath = harness.directory() + "/bidictl.err";
    // With --no-start, bidictl cannot start a server around the blocking object. It must exit 2
    // and name the same path and reason.
    ChildProcess bidictl(BIDICTL_PROGRAM,
                         {"--library", harness.library(), "--no-start", "wait-connected"},
                         bidictlOptions);
    EXPECT_EQ(bidictl.Wait(20000), std::optional<int>(2));
    const std::string said = ReadWhole(bidictlOptions.errorPath);
    EXPECT_NE(said.find(problem), std::string::npos) << said;
  }
}
