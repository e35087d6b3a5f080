// Reads a client's messages whole, and checks each before any Thrift code sees it: the
// strict binary protocol, a call or one-way call, a short procedure name, and arguments
// whose every type byte is one Thrift knows, within the string, container, nesting and
// message-size limits below. The dispatcher then only ever reads well-formed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a client connection's bytes come from.
class ByteSource {
 public:
  struct Result {
    enum class Status { kData, kEnd, kTimedOut, kFailed };
    Status status = Status::kFailed;
    size_t size = 0;      // for kData
    std::string failure;  // for kFailed: why
  };

  virtual ~ByteSource() = default;
  // Up to `size` bytes as soon as any arrive; `timeoutMs` < 0 waits without limit.
  virtual Result Receive(uint8_t* buffer, size_t size, int timeoutMs) = 0;
};

struct MessageLimits {
  static constexpr int32_t kMaxStringBytes = 1 << 20;
  static constexpr int32_t kMaxContainerItems = 1 << 16;

  size_t maxNameBytes = 64;  // the longest procedure name has 19
  int32_t maxStringBytes = kMaxStringBytes;
  int32_t maxContainerItems = kMaxContainerItems;
  int maxDepth = 16;  // arguments hold a struct holding a string: depth 3
  // Room for the largest call there is: three strings at the string limit.
  size_t maxMessageBytes = 4u << 20;
  // Once a message has begun, the rest of it must come within this.
  int receiveTimeoutMs = 5000;
};

class MessageReader {
 public:
  enum class Outcome {
    kMessage,  // `message` holds exactly one whole, checked message
    kEnd,      // the client closed the connection between messages
    kStalled,  // part of a message, then not the rest of it within the receive timeout
    kRefused,  // a message this server does not take; `why` says what is wrong with it
    kBroken,   // the connection failed or ended inside a message; `why` says how
  };

  MessageReader(ByteSource& source, const MessageLimits& limits);

  // Waits without limit for a message to begin, then reads it to its end under the receive
  // timeout. Bytes the client sent beyond it are kept for the next call.
  Outcome Next(std::string* message, std::string* why);

 private:
  struct Stop;  // ends a read with its outcome

  void Need(size_t count);  // makes `count` more bytes available after the cursor
  uint8_t Byte();
  int32_t I32();
  void Skip(size_t count);
  void CheckType(uint8_t type);
  void SkipValue(uint8_t type, int depth);
  void SkipContainer(const uint8_t* types, size_t typeCount, int depth);

  ByteSource& source_;
  const MessageLimits limits_;
  std::vector<uint8_t> buffer_;  // [0, cursor_) belongs to the message being read
  size_t filled_ = 0;            // bytes of buffer_ received
  size_t cursor_ = 0;
  bool begun_ = false;  // the message has begun: the receive timeout applies
  int64_t deadline_ = 0;
};
