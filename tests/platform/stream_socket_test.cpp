/*
 * Tests StreamSocket on one end of a socket pair, while the test writes to, closes or reads the
 * other end directly. Receive reports data, a timeout or the end of the stream, and SendAll
 * reports a timeout or EPIPE through its error argument. ShutdownReceiving and ShutdownBoth end
 * reading without closing the socket, and Close releases the descriptor.
 */
#include "platform/stream_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/socket_test_support.h"

namespace platform {
namespace {

using Status = StreamSocket::Received::Status;

TEST(StreamSocket, ReceiveGivesDataThenTimeoutThenEnd) {
  auto [ours, theirs] = platform_test::SocketPair();
  StreamSocket socket(ours);
  char buffer[16];
  ASSERT_EQ(::write(theirs, "abc", 3), 3);
  StreamSocket::Received got = socket.Receive(buffer, sizeof(buffer), StreamSocket::kNoTimeLimit);
  EXPECT_EQ(got.status, Status::kData);
  EXPECT_EQ(std::string(buffer, got.size), "abc");
  // Nothing is pending, so the 20 ms wait ends in a timeout rather than in the end of the stream.
  EXPECT_EQ(socket.Receive(buffer, sizeof(buffer), 20).status, Status::kTimedOut);
  ::close(theirs);
  // Once the peer has closed, Receive reports the end instead of timing out.
  EXPECT_EQ(socket.Receive(buffer, sizeof(buffer), 20).status, Status::kEnd);
}

TEST(StreamSocket, ShuttingReceivingEndsAWaitWithoutLimitFromAnotherThread) {
  auto [ours, theirs] = platform_test::SocketPair();
  StreamSocket socket(ours);
  StreamSocket::Received got;
  std::thread waiter([&] {
    char byte;
    got = socket.Receive(&byte, 1, StreamSocket::kNoTimeLimit);
  });
  // The sleep gives the waiter time to block in Receive before the shutdown arrives from this
  // thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  socket.ShutdownReceiving();
  waiter.join();
  EXPECT_EQ(got.status, Status::kEnd);
  // Sending still works, so a reply in progress reaches its client.
  int error = 0;
  EXPECT_TRUE(socket.SendAll("x", 1, 100, &error));
  ::close(theirs);
}

TEST(StreamSocket, SendAllFailsWhenThePeerStopsReadingOrLeaves) {
  auto [ours, theirs] = platform_test::SocketPair();
  StreamSocket socket(ours);
  // 8 << 20 is 8388608 bytes, far more than a socket pair buffers.
  const std::vector<char> big(8 << 20, 'x');  // more than the socket buffers hold
  int error = 0;
  EXPECT_FALSE(socket.SendAll(big.data(), big.size(), 50, &error));
  // Nothing reads from theirs, so once the buffers fill, 50 ms pass and SendAll fails with
  // ETIMEDOUT.
  EXPECT_EQ(error, ETIMEDOUT);
  ::close(theirs);
  EXPECT_FALSE(socket.SendAll("x", 1, 50, &error));
  // After the peer has closed, the failure is EPIPE rather than a timeout.
  EXPECT_EQ(error, EPIPE);
}

TEST(StreamSocket, ShutdownBothShowsThePeerTheEnd) {
  auto [ours, theirs] = platform_test::SocketPair();
  StreamSocket socket(ours);
  socket.ShutdownBoth();
  char byte;
  // read returning 0 is the end of file on the peer's side.
  EXPECT_EQ(::read(theirs, &byte, 1), 0);
  socket.Close();
  EXPECT_FALSE(socket.IsOpen());
  ::close(theirs);
}

}  // namespace
}  // namespace platform
