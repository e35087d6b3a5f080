// The listening end under misbehaving clients, on real server processes: a descriptor
// shortage, clients that stall inside a message, and messages the server does not take.
// Each time the server must keep serving everyone else.
#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include <chrono>
#include <thread>

#include "tests/bidiserver/server_harness.h"

namespace {

using apache::thrift::transport::TSocket;

// Bytes of the binary protocol, written by hand so that they can be wrong.
class Wire {
 public:
  Wire& Byte(uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
    return *this;
  }
  Wire& I16(int16_t value) { return Byte(static_cast<uint8_t>(value >> 8)).Byte(value & 0xFF); }
  Wire& I32(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) Byte(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  Wire& Text(const std::string& text) {
    I32(static_cast<uint32_t>(text.size()));
    bytes_ += text;
    return *this;
  }
  // A strict message header of `type` for `name`.
  Wire& Header(uint8_t type, const std::string& name) {
    return I32(0x80010000u | type).Text(name).I32(7);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A client connection that can make calls and also send raw bytes.
class RawClient {
 public:
  explicit RawClient(const std::string& endpoint)
      : socket_(std::make_shared<TSocket>(endpoint)),
        transport_(std::make_shared<apache::thrift::transport::TBufferedTransport>(socket_)),
        client_(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport_)) {
    socket_->setRecvTimeout(10000);  // a server that never answers fails the test, not hangs it
    transport_->open();
  }
  bidi::rpc::BiDiClient* operator->() { return &client_; }
  int64_t Open() { return client_.BiDiOpenConnection(T("/p.ppd"), T("ctl"), T("a")); }
  void Send(const std::string& bytes) {
    socket_->write(reinterpret_cast<const uint8_t*>(bytes.data()),
                   static_cast<uint32_t>(bytes.size()));
  }
  // True when the server closed the connection within `timeoutMs`.
  bool SeesEnd(int timeoutMs) {
    socket_->setRecvTimeout(timeoutMs);
    uint8_t byte;
    try {
      return socket_->read(&byte, 1) == 0;
    } catch (const apache::thrift::transport::TTransportException&) {
      return false;
    }
  }

 private:
  std::shared_ptr<TSocket> socket_;
  std::shared_ptr<apache::thrift::transport::TBufferedTransport> transport_;
  bidi::rpc::BiDiClient client_;
};

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

void ExpectServed(ServerHarness& harness) {
  RawClient client(harness.endpoint());
  EXPECT_EQ(client->BiDiWaitConnected(client.Open()), 1);
}

}  // namespace

TEST(Listener, DescriptorShortageIsRiddenOut) {
  ServerHarness::Options options;
  options.descriptorLimit = 64;  // the hard limit too, so the server cannot raise it
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  const std::string shortage = "Too many open files; trying again";
  {
    std::vector<std::shared_ptr<TSocket>> flood;
    for (int i = 0; i < 100; ++i) {
      flood.push_back(std::make_shared<TSocket>(harness.endpoint()));
      flood.back()->open();
    }
    EXPECT_TRUE(WaitUntil([&] {
      return harness.ErrorOutput().find(shortage) != std::string::npos;
    })) << harness.ErrorOutput();
    // While the flood holds every descriptor the accept keeps failing: one line for it all.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string log = harness.ErrorOutput();
    EXPECT_EQ(CountLines(log, shortage), 1) << log;
    EXPECT_NE(log.find("<4>cannot accept client connections at " + harness.endpoint()),
              std::string::npos)
        << log;
  }
  EXPECT_NO_THROW(ExpectServed(harness));
}

TEST(Listener, StalledHalfCallsHoldNoCallSlot) {
  constexpr int kStalled = 25;  // more than the 20 procedures that may run at once
  constexpr int kTimeoutMs = 2000;
  ServerHarness::Options options;
  options.environment["BIDI_RECEIVE_TIMEOUT_MS"] = std::to_string(kTimeoutMs);
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  RawClient idle(harness.endpoint());  // idle between calls for longer than the timeout
  const int64_t idleHandle = idle.Open();

  // Each holds a handle, then sends a whole call header and the start of its arguments.
  const std::string halfCall =
      Wire().Header(1, "BiDiWaitConnected").Byte(10).I16(1).Byte(0).bytes();
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (int i = 0; i < kStalled; ++i) {
    stalled.push_back(std::make_unique<RawClient>(harness.endpoint()));
    ASSERT_NE(stalled.back()->Open(), 0);
    stalled.back()->Send(halfCall);
  }
  ExpectServed(harness);
  EXPECT_FALSE(stalled.front()->SeesEnd(1)) << "served only once the stalled ones were gone";

  for (auto& client : stalled) EXPECT_TRUE(client->SeesEnd(kTimeoutMs + 10000));
  // Theirs, and the handle of the client served in between, which has left.
  EXPECT_EQ(CountLines(harness.Output(), "Request to shutdown"), kStalled + 1)
      << "their handles were run down";
  EXPECT_EQ(CountLines(harness.ErrorOutput(),
                       "<4>closing a client connection: it sent part of a message and not the "
                       "rest within 2000 ms"),
            kStalled)
      << harness.ErrorOutput();
  EXPECT_EQ(idle->BiDiWaitConnected(idleHandle), 1);
}

TEST(Listener, MalformedMessagesAreRefusedBeforeDispatch) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string why;  // in the log line
  };
  auto call = [](const std::string& name) { return Wire().Header(1, name); };
  Wire nested = call("BiDiWaitConnected");
  for (int i = 0; i < 20; ++i) nested.Byte(12).I16(1);
  const Case cases[] = {
      {"message type out of range (30 bytes)", Wire().Header(42, "BiDiOpenConnection").bytes(),
       "its message type is 42, not a call"},
      {"a reply", Wire().Header(2, "BiDiWaitConnected").bytes(), "its message type is 2"},
      {"the old protocol without version", Wire().Text("BiDiWaitConnected").Byte(1).I32(0).bytes(),
       "it is not in the strict binary protocol"},
      {"another version", Wire().I32(0x80020001u).Text("x").I32(0).bytes(),
       "it begins with 0x80020001, not protocol version 0x8001"},
      {"a name of a megabyte", Wire().I32(0x80010001u).I32(1 << 20).bytes(),
       "its procedure name is 1048576 bytes long"},
      {"a field of unknown type", call("BiDiWaitConnected").Byte(42).I16(1).bytes(),
       "it holds a value of unknown type 42"},
      {"an empty list of unknown elements",
       call("BiDiWaitConnected").Byte(15).I16(9).Byte(99).I32(0).Byte(0).bytes(),
       "it holds a value of unknown type 99"},
      {"a string beyond the limit",
       call("BiDiOpenConnection").Byte(12).I16(1).Byte(11).I16(1).I32(2 << 20).bytes(),
       "it holds a string of 2097152 bytes"},
      {"a huge list", call("BiDiWaitConnected").Byte(15).I16(9).Byte(8).I32(1 << 30).bytes(),
       "it holds a container of 1073741824 items"},
      {"arguments nested deep", nested.bytes(), "its arguments nest deeper than 16"},
  };
  ServerHarness::Options options;
  ServerHarness harness(ServerHarness::DefaultDescription(), options);
  ASSERT_TRUE(harness.Start());
  ASSERT_EQ(cases[0].bytes.size(), 30u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(harness.endpoint());
    ASSERT_NE(client.Open(), 0);
    client.Send(c.bytes);
    EXPECT_TRUE(client.SeesEnd(10000));
    EXPECT_NE(harness.ErrorOutput().find(
                  "<4>closing a client connection that sent a message the server does not "
                  "take: " +
                  c.why),
              std::string::npos)
        << harness.ErrorOutput();
  }
  EXPECT_TRUE(WaitUntil([&] {
    return CountLines(harness.Output(), "Request to shutdown") ==
           static_cast<int>(std::size(cases));
  })) << "each refused connection's handle was run down";
  ExpectServed(harness);
}
