/*
 * Tests UnixStreamListener, which binds a stream socket at a path, accepts connections as
 * StreamSocket objects, and removes the path on Close. The cases cover the owner-only mode 0600,
 * replacing a leftover socket while never removing any other kind of file, and Stop waking a
 * blocked Accept and every later one. Another case has Accept meet a shortage of descriptors,
 * report it once through its callback, and accept once descriptors are back. Each test works in a
 * fresh directory under the system temporary directory.
 */
#include "platform/unix_listener.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/platform/child_process.h"
#include "tests/platform/socket_test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class UnixListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / platform_test::UniqueName("bidi-listener");
    fs::create_directory(directory_);
    path_ = (directory_ / "endpoint").string();
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
  std::string path_;
};

TEST_F(UnixListenerTest, ListensWithOwnerOnlyModeReplacingAStaleSocketAndRemovesIt) {
  // A socket left behind, as by a killed server.
  {
    const int fd = platform_test::UnconnectedClient();
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    // Binding and closing without listening leaves a socket file that nobody accepts on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  ASSERT_TRUE(fs::is_socket(path_));
  UnixStreamListener listener;
  std::string error;
  ASSERT_TRUE(listener.Open(path_, &error)) << error;
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  // The listener sets owner-only mode on the socket file.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const int client = platform_test::UnconnectedClient();
  ASSERT_TRUE(platform_test::ConnectTo(client, path_));
  // The nullptr stands where a report callback goes; no error is expected here.
  StreamSocket accepted = listener.Accept(nullptr);
  EXPECT_TRUE(accepted.IsOpen());
  ::close(client);
  listener.Close();
  // Close also unlinks the path.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(UnixListenerTest, RefusesWhatCannotBeAnEndpoint) {
  UnixStreamListener listener;
  std::string error;
  // 200 characters cannot fit the sun_path field of a socket address.
  EXPECT_FALSE(listener.Open(std::string(200, 'x'), &error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  // A file that is not a socket is never removed to make room.
  { std::ofstream(path_) << "data"; }
  EXPECT_FALSE(listener.Open(path_, &error));
  // The regular file makes the bind fail with EADDRINUSE and is left as it was.
  EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_regular_file(path_));
}

TEST_F(UnixListenerTest, StopWakesAWaitingAcceptAndEveryLaterOne) {
  UnixStreamListener listener;
  std::string error;
  ASSERT_TRUE(listener.Open(path_, &error)) << error;
  bool open = true;
  // open is written by the acceptor and read only after the join.
  std::thread acceptor([&] { open = listener.Accept(nullptr).IsOpen(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  listener.Stop();
  acceptor.join();
  EXPECT_FALSE(open);
  // After Stop, a later Accept returns a closed socket at once instead of blocking.
  EXPECT_FALSE(listener.Accept(nullptr).IsOpen());
}

TEST_F(UnixListenerTest, DescriptorShortageIsReportedOnceAndRiddenOut) {
  // Runs in a child: it lowers its own descriptor limit.
  platform_test::InChild(
      [] {},
      [&] {
        UnixStreamListener listener(10);
        std::string error;
        // The client socket is made before the limit drops, because a socket needs a descriptor of
        // its own.
        const int client = platform_test::UnconnectedClient();
        if (!listener.Open(path_, &error) || client < 0) return false;
        std::vector<std::pair<int, bool>> reports;
        bool accepted = false;
        // Started first: the sanitizers need descriptors to start a thread.
        std::thread acceptor([&] {
          accepted =
              listener.Accept([&](int e, bool transient) { reports.emplace_back(e, transient); })
                  .IsOpen();
        });
        // Every descriptor number below the lowest free one is taken: no room for another.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t soft = limit.rlim_cur;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        const bool lowered = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        // connect still works because the client socket already exists; the connection waits in
        // the listener's queue.
        const bool connected = platform_test::ConnectTo(client, path_);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // some twenty retries
        // Restoring the soft limit lets the acceptor's next retry succeed.
        limit.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        acceptor.join();
        // Success needs the lowered limit, the connection, exactly one EMFILE report marked
        // transient despite many failed retries, and the connection accepted in the end.
        return lowered && connected && reports.size() == 1 &&
               reports[0] == std::pair(EMFILE, true) && accepted;
      });
}

}  // namespace
}  // namespace platform
