/*
 * Pulls bytes from a ByteSource into a growing buffer and walks one binary-protocol message field
 * by field without decoding it, so that Next can return exactly the bytes of one checked message.
 * Need is the only place that receives: it grows the buffer, starts the receive timeout with the
 * first byte, and throws Stop on end, failure, stall or excess size. Byte, I32 and Skip all go
 * through Need, the Skip methods are built on them, and Next catches Stop and turns it into its
 * outcome. cursor_ marks how far the message has been read, and bytes past it wait for the next
 * call.
 */
#include "bidiserver/rpc/message_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The strict binary protocol's first word: version 1 in the high half, the type in the low
// byte.
constexpr uint32_t kVersionMask = 0xFFFF0000u;
// The first word must equal 0x8001 in its high half and have zero in bits 8 to 15. For example,
// 0x80010001 is a call and 0x80010004 is a one-way call.
constexpr uint32_t kVersion1 = 0x80010000u;
constexpr uint8_t kCall = 1;
constexpr uint8_t kOneway = 4;

// Type bytes of the binary protocol.
constexpr uint8_t kStop = 0, kBool = 2, kByte = 3, kDouble = 4, kI16 = 6, kI32 = 8, kI64 = 10,
                  kString = 11, kStruct = 12, kMap = 13, kSet = 14, kList = 15;

constexpr size_t kReceiveChunk = 64 * 1024;

// Uses the steady clock, so the deadline does not move when the wall clock is set.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct MessageReader::Stop {
  Outcome outcome;
  std::string why;
};

MessageReader::MessageReader(ByteSource& source, const MessageLimits& limits)
    : source_(source), limits_(limits) {}

MessageReader::Outcome MessageReader::Next(std::string* message, std::string* why) {
  // Moves the bytes left over from the previous message to the front of the buffer, so that the
  // new message starts at offset 0.
  if (cursor_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + cursor_, filled_ - cursor_);
    filled_ -= cursor_;
    cursor_ = 0;
  }
  // Cleared so that waiting for a new message has no time limit. Need sets it again at once if
  // leftover bytes are already there.
  begun_ = false;
  try {
    const uint32_t word = static_cast<uint32_t>(I32());
    if ((word & 0x80000000u) == 0)
      throw Stop{Outcome::kRefused, "it is not in the strict binary protocol"};
    if ((word & kVersionMask) != kVersion1 || (word & 0xFF00u) != 0) {
      char text[80];
      std::snprintf(text, sizeof(text), "it begins with 0x%08X, not protocol version 0x8001", word);
      throw Stop{Outcome::kRefused, text};
    }
    const uint8_t type = static_cast<uint8_t>(word & 0xFFu);
    if (type != kCall && type != kOneway) {
      throw Stop{Outcome::kRefused, "its message type is " + std::to_string(type) + ", not a call"};
    }
    const int32_t nameBytes = I32();
    if (nameBytes <= 0 || static_cast<size_t>(nameBytes) > limits_.maxNameBytes) {
      throw Stop{Outcome::kRefused, "its procedure name is " + std::to_string(nameBytes) +
                                        " bytes long (at most " +
                                        std::to_string(limits_.maxNameBytes) + ")"};
    }
    Skip(static_cast<size_t>(nameBytes));
    // The sequence id is read only to step over it. Its value is not checked.
    I32();  // sequence id
    // The arguments are one struct, which is depth 1. The message ends at the struct's stop byte.
    SkipValue(kStruct, 1);
  } catch (const Stop& stop) {
    *why = stop.why;
    return stop.outcome;
  }
  // cursor_ is now exactly the message's length. Anything received past it stays in the buffer.
  message->assign(reinterpret_cast<const char*>(buffer_.data()), cursor_);
  return Outcome::kMessage;
}

void MessageReader::Need(size_t count) {
  // Counts the bytes the message would span once `count` more are read, so an oversized string is
  // refused before any of its bytes arrive. For example, with the 4194304-byte limit, a cursor of
  // 100 plus a string length of 4194300 is refused.
  if (cursor_ + count > limits_.maxMessageBytes) {
    throw Stop{Outcome::kRefused,
               "it is longer than " + std::to_string(limits_.maxMessageBytes) + " bytes"};
  }
  const auto begin = [&] {
    begun_ = true;
    deadline_ = NowMs() + limits_.receiveTimeoutMs;
  };
  // Bytes already waiting mean the message has begun, so the timeout starts now rather than at the
  // next receive.
  if (!begun_ && filled_ > 0) begin();
  while (filled_ - cursor_ < count) {
    // Grows the buffer when it is too short for the request or already full. For example, with
    // cursor_ 10, count 4 and filled_ 10 in a 10-byte buffer, it resizes to max(14, 10 + 65536) =
    // 65546.
    if (buffer_.size() < cursor_ + count || buffer_.size() == filled_) {
      buffer_.resize(std::max(cursor_ + count, filled_ + kReceiveChunk));
    }
    // Before the first byte there is no limit (-1). After it, each wait gets only what is left of
    // the deadline.
    int timeoutMs = -1;
    if (begun_) {
      const int64_t remaining = deadline_ - NowMs();
      // Leaves the loop with too few bytes, which the check below reports as kStalled.
      if (remaining <= 0) break;
      timeoutMs = static_cast<int>(remaining);
    }
    const ByteSource::Result got =
        source_.Receive(buffer_.data() + filled_, buffer_.size() - filled_, timeoutMs);
    switch (got.status) {
      case ByteSource::Result::Status::kData:
        // The min keeps filled_ within the buffer even if a source reports more than it was given
        // room for.
        filled_ += std::min(got.size, buffer_.size() - filled_);
        if (!begun_) begin();
        break;
      case ByteSource::Result::Status::kEnd:
        // An end before any byte of a message is the client's clean goodbye. Once the message has
        // begun, it is a broken message.
        if (!begun_) throw Stop{Outcome::kEnd, ""};
        throw Stop{Outcome::kBroken, "the client closed it in the middle of a message"};
      // On a timeout the loop goes round again, and the deadline check above decides whether to
      // stop.
      case ByteSource::Result::Status::kTimedOut:
        break;
      case ByteSource::Result::Status::kFailed:
        throw Stop{Outcome::kBroken, got.failure};
    }
  }
  if (filled_ - cursor_ < count) {
    throw Stop{Outcome::kStalled, "it sent part of a message and not the rest within " +
                                      std::to_string(limits_.receiveTimeoutMs) + " ms"};
  }
}

uint8_t MessageReader::Byte() {
  Need(1);
  return buffer_[cursor_++];
}

// Big-endian, as the binary protocol writes integers: bytes 00 00 01 00 give 256.
int32_t MessageReader::I32() {
  Need(4);
  const uint8_t* p = buffer_.data() + cursor_;
  cursor_ += 4;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                              static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
                              p[3]);
}

void MessageReader::Skip(size_t count) {
  Need(count);
  cursor_ += count;
}

void MessageReader::CheckType(uint8_t type) {
  switch (type) {
    case kBool:
    case kByte:
    case kDouble:
    case kI16:
    case kI32:
    case kI64:
    case kString:
    case kStruct:
    case kMap:
    case kSet:
    case kList:
      return;
    default:
      throw Stop{Outcome::kRefused, "it holds a value of unknown type " + std::to_string(type)};
  }
}

// depth counts nesting from the argument struct at 1. Each field, element, key and value is one
// level deeper, and depth above maxDepth (16) is refused.
void MessageReader::SkipValue(uint8_t type, int depth) {
  if (depth > limits_.maxDepth) {
    throw Stop{Outcome::kRefused,
               "its arguments nest deeper than " + std::to_string(limits_.maxDepth)};
  }
  switch (type) {
    case kBool:
    case kByte:
      Skip(1);
      return;
    case kI16:
      Skip(2);
      return;
    case kI32:
      Skip(4);
      return;
    case kI64:
    case kDouble:
      Skip(8);
      return;
    case kString: {
      const int32_t size = I32();
      // A negative length is refused here, before it could turn into a huge size_t in Skip.
      if (size < 0 || size > limits_.maxStringBytes) {
        throw Stop{Outcome::kRefused, "it holds a string of " + std::to_string(size) +
                                          " bytes (at most " +
                                          std::to_string(limits_.maxStringBytes) + ")"};
      }
      Skip(static_cast<size_t>(size));
      return;
    }
    case kStruct:
      // Each field is a type byte, a 2-byte id and its value. A zero type byte ends the struct.
      for (;;) {
        const uint8_t fieldType = Byte();
        if (fieldType == kStop) return;
        CheckType(fieldType);
        Skip(2);  // field id
        SkipValue(fieldType, depth + 1);
      }
    case kMap: {
      // The key type comes first, then the value type. A braced list is evaluated left to right,
      // so the two reads keep that order.
      const uint8_t types[2] = {Byte(), Byte()};
      SkipContainer(types, 2, depth);
      return;
    }
    case kSet:
    case kList: {
      const uint8_t types[1] = {Byte()};
      SkipContainer(types, 1, depth);
      return;
    }
    // Every known type has its own case above, so a type that reaches here is unknown and
    // CheckType always refuses it.
    default:
      CheckType(type);
  }
}

void MessageReader::SkipContainer(const uint8_t* types, size_t typeCount, int depth) {
  // Thrift keeps the element types even of an empty container, so they must be known ones.
  for (size_t i = 0; i < typeCount; ++i) CheckType(types[i]);
  const int32_t items = I32();
  if (items < 0 || items > limits_.maxContainerItems) {
    throw Stop{Outcome::kRefused, "it holds a container of " + std::to_string(items) +
                                      " items (at most " +
                                      std::to_string(limits_.maxContainerItems) + ")"};
  }
  // Each item skips one value per type, so a map of 3 items skips 6 values.
  for (int32_t i = 0; i < items; ++i) {
    for (size_t t = 0; t < typeCount; ++t) SkipValue(types[t], depth + 1);
  }
}
