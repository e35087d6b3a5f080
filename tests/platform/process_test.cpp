// Starting a detached program: its standard error in a log, no inherited descriptors, a new
// session, and how it ended.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/platform/scratch_directory.h"

namespace {

// Polls until the child ends; nullopt when it is still running after a generous while.
std::optional<platform::ChildExit> WaitForExit(int pid) {
  // The 20-second deadline only bounds a hung child; a child that ends normally is seen within
  // about one 5 ms poll.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // PollChildExit gives nullopt while the child still runs, so the loop keeps polling; the first
    // value it returns is handed straight back.
    if (std::optional<platform::ChildExit> exit = platform::PollChildExit(pid)) return exit;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class DetachedProcess : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // The log lies inside the scratch directory, so TearDown removes it along with everything
    // else.
    log_ = dir_ + "/child.log";
  }

  // Going through /bin/sh -c lets one script write to both output streams and choose its own exit
  // code.
  std::optional<int> StartShell(const std::string& script, std::string* error = nullptr) {
    return platform::StartDetachedProcess("/bin/sh", {"-c", script}, log_, error);
  }

  std::string log_;
};

TEST_F(DetachedProcess, AppendsStandardErrorToTheLogAndReportsTheExitStatus) {
  // Writing a line first proves that the child appends to the log rather than truncating it.
  std::ofstream(log_) << "earlier\n";
  const std::optional<int> pid = StartShell("echo to-out; echo to-log >&2; exit 3");
  ASSERT_TRUE(pid.has_value());
  const std::optional<platform::ChildExit> exit = WaitForExit(*pid);
  ASSERT_TRUE(exit.has_value());
  EXPECT_FALSE(exit->signalled);
  EXPECT_EQ(exit->code, 3);
  EXPECT_EQ(ReadFile(log_), "earlier\nto-log\n") << "standard output goes nowhere";
}

TEST_F(DetachedProcess, InheritsNoDescriptorAboveTwo) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);  // without close-on-exec, as a caller's pipe may be
  // Moving the write end to descriptor 9 gives the script a fixed number to look for under
  // /proc/self/fd. The parent closes it only after the start, so it was open in the parent while
  // the child was being started.
  ASSERT_EQ(::dup2(pipeEnds[1], 9), 9);
  const std::optional<int> pid =
      StartShell("if [ -e /proc/self/fd/9 ]; then echo inherited >&2; else echo closed >&2; fi");
  ::close(9);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_TRUE(pid.has_value());
  ASSERT_TRUE(WaitForExit(*pid).has_value());
  EXPECT_EQ(ReadFile(log_), "closed\n");
}

TEST_F(DetachedProcess, RunsInANewSessionUntilItEnds) {
  const std::optional<int> pid = platform::StartDetachedProcess("/bin/sleep", {"30"}, log_);
  ASSERT_TRUE(pid.has_value());
  // getsid returning the child's own pid means the child leads a session of its own.
  EXPECT_EQ(::getsid(*pid), *pid);
  // sleep 30 runs far longer than this test does, so the child must still be running here.
  EXPECT_FALSE(platform::PollChildExit(*pid).has_value()) << "still sleeping";
  EXPECT_TRUE(platform::ProcessRuns(*pid));
  ::kill(*pid, SIGTERM);
  const std::optional<platform::ChildExit> exit = WaitForExit(*pid);
  ASSERT_TRUE(exit.has_value());
  EXPECT_TRUE(exit->signalled);
  // For a child ended by a signal, code holds the signal number, not an exit status.
  EXPECT_EQ(exit->code, SIGTERM);
  EXPECT_FALSE(platform::ProcessRuns(*pid)) << "ended and reaped";
  // Neither 0 nor -1 counts as a running process, although kill would take them as the caller's
  // process group or as every process.
  EXPECT_FALSE(platform::ProcessRuns(0));
  EXPECT_FALSE(platform::ProcessRuns(-1));
}

TEST_F(DetachedProcess, SaysWhyItCannotStart) {
  std::string error;
  const std::string missing = dir_ + "/no-such-program";
  EXPECT_FALSE(platform::StartDetachedProcess(missing, {}, log_, &error).has_value());
  // The message names the program path and gives the system's text for a missing file.
  EXPECT_EQ(error, "cannot start " + missing + ": No such file or directory");
  EXPECT_FALSE(
      platform::StartDetachedProcess("/bin/true", {}, dir_ + "/no/dir/log", &error).has_value())
      << "a log that cannot be opened";
  // For the log case only the missing-file text is pinned; the rest of the message may vary.
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
