// The whole-message reader over scripted deliveries: how bytes arrive must not change what
// is read, and a message must end within the receive timeout once it has begun.
#include "bidiserver/rpc/message_reader.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Delivers its pieces in order; once they are gone, the end or a time-out.
class ScriptedSource : public ByteSource {
 public:
  ScriptedSource(std::deque<std::string> pieces, bool endsInTimeout)
      : pieces_(std::move(pieces)), endsInTimeout_(endsInTimeout) {}
  Result Receive(uint8_t* buffer, size_t size, int timeoutMs) override {
    Result result;
    if (pieces_.empty()) {
      // Waiting without limit for a message that never begins would hang: the end instead.
      result.status =
          endsInTimeout_ && timeoutMs >= 0 ? Result::Status::kTimedOut : Result::Status::kEnd;
      return result;
    }
    std::string& piece = pieces_.front();
    result.size = std::min(size, piece.size());
    std::copy(piece.begin(), piece.begin() + result.size, buffer);
    piece.erase(0, result.size);
    if (piece.empty()) pieces_.pop_front();
    result.status = Result::Status::kData;
    return result;
  }

 private:
  std::deque<std::string> pieces_;
  bool endsInTimeout_;
};

std::string Call(const std::string& name, char argumentByte) {
  std::string bytes("\x80\x01\x00\x01", 4);
  bytes += std::string("\0\0\0", 3) + static_cast<char>(name.size()) + name;
  bytes += std::string("\0\0\0\x05", 4);
  bytes += std::string("\x03\x00\x01", 3) + argumentByte + '\0';  // a byte field, then stop
  return bytes;
}

TEST(MessageReader, TheSameMessagesHoweverTheBytesArrive) {
  const std::string first = Call("BiDiRequest", 'a');
  const std::string second = Call("BiDiWaitConnected", 'b');
  const std::string both = first + second;
  std::deque<std::string> oneByOne;
  for (char byte : both) oneByOne.emplace_back(1, byte);
  for (const auto& pieces :
       {std::deque<std::string>{both}, oneByOne,
        std::deque<std::string>{first.substr(0, 9), first.substr(9) + second}}) {
    ScriptedSource source(pieces, false);
    MessageReader reader(source, MessageLimits());
    std::string message, why;
    ASSERT_EQ(reader.Next(&message, &why), MessageReader::Outcome::kMessage) << why;
    EXPECT_EQ(message, first);
    ASSERT_EQ(reader.Next(&message, &why), MessageReader::Outcome::kMessage) << why;
    EXPECT_EQ(message, second);
    EXPECT_EQ(reader.Next(&message, &why), MessageReader::Outcome::kEnd);
  }
}

TEST(MessageReader, AMessageCutShort) {
  const std::string half = Call("BiDiRequest", 'a').substr(0, 10);
  struct Case {
    bool endsInTimeout;
    MessageReader::Outcome outcome;
  };
  for (const Case& c : {Case{true, MessageReader::Outcome::kStalled},
                        Case{false, MessageReader::Outcome::kBroken}}) {
    ScriptedSource source({half}, c.endsInTimeout);
    MessageLimits limits;
    limits.receiveTimeoutMs = 10;
    MessageReader reader(source, limits);
    std::string message, why;
    EXPECT_EQ(reader.Next(&message, &why), c.outcome);
    EXPECT_FALSE(why.empty());
  }
}

TEST(MessageReader, AMessageLargerThanTheLimitIsRefused) {
  MessageLimits limits;
  limits.maxMessageBytes = 20;
  ScriptedSource source({Call("BiDiWaitConnected", 'a')}, false);
  MessageReader reader(source, limits);
  std::string message, why;
  EXPECT_EQ(reader.Next(&message, &why), MessageReader::Outcome::kRefused);
  EXPECT_EQ(why, "it is longer than 20 bytes");
}

}  // namespace
