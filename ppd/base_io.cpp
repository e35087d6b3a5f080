#include "ppd/base_io.h"

#include <algorithm>
#include <string_view>

#include "platform/codepage.h"

namespace PPDParser {

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
bool IsTerminator(uint8_t byte) { return byte == kCR || byte == kLF; }

// The number of bytes at `start` before the first CR or LF, at most `limit`.
int LineLength(const uint8_t* start, int limit) {
  int length = 0;
  // Whole blocks first: the compiler checks a block of fixed size with vector instructions.
  constexpr int kBlock = 16;
  while (limit - length >= kBlock) {
    uint8_t terminators = 0;
    for (int i = 0; i < kBlock; ++i) {
      const uint8_t byte = start[length + i];
      terminators |= static_cast<uint8_t>((byte == kCR) | (byte == kLF));
    }
    if (terminators) break;
    length += kBlock;
  }
  while (length < limit && !IsTerminator(start[length])) ++length;
  return length;
}
}  // namespace

int CBaseIO::SkipLineEnd() {
  status_ = kIOOk;
  if (position_ >= filled_) return 1;
  const uint8_t terminator = buffer_[position_];
  ++position_;
  ++consumed_;
  if (position_ >= filled_) {
    if (atEnd_) return 1;
    if (!Refill()) return 0;
  }
  if (position_ < filled_) {
    const uint8_t next = buffer_[position_];
    if ((terminator == kCR && next == kLF) || (terminator == kLF && next == kCR)) {
      ++position_;
      ++consumed_;
    }
  }
  return 1;
}

void CBaseIO::SetBuffer(const uint8_t* buffer, int capacity, int filled) {
  buffer_ = buffer;
  capacity_ = capacity;
  filled_ = filled;
  position_ = 0;
}

void CBaseIO::Reset() {
  atEnd_ = false;
  position_ = 0;
  filled_ = 0;
  consumed_ = 0;
}

int CBaseIO::ReadLine(char16_t* out, int maxBytes, int* outLength, uint32_t codePage) {
  status_ = kIONotReady;
  if (state_ != kIOReady || !out || maxBytes <= 0) return 0;
  status_ = kIOIncomplete;
  if (!atEnd_ && filled_ - position_ < maxBytes && !Refill()) return 0;

  const int available = filled_ - position_;
  if (available == 0) return 0;
  const int scanLength = std::min(available, maxBytes);
  const uint8_t* start = buffer_ + position_;
  const int length = LineLength(start, scanLength);

  if (length == maxBytes) {
    // Over-long: skip the whole line, across refills, and report it.
    position_ += length;
    consumed_ += length;
    for (;;) {
      while (position_ < filled_ && !IsTerminator(buffer_[position_])) {
        ++position_;
        ++consumed_;
      }
      if (position_ < filled_ || !Refill()) break;
    }
    if (SkipLineEnd()) status_ = kIOLineTooLong;
    return 0;
  }

  // Convert before the terminator is consumed: consuming it may refill, and a refill
  // reuses the buffer the line sits in. Most lines are ASCII, which every supported code
  // page maps alike: they are widened straight into `out` without a conversion call.
  const std::string_view lineBytes(reinterpret_cast<const char*>(start),
                                   static_cast<size_t>(length));
  const uint8_t terminator = length < available ? start[length] : 0;
  size_t count = platform::WidenAscii(lineBytes, out);
  if (count < lineBytes.size() || !platform::IsCodePageSupported(codePage)) {
    if (!platform::MultiByteToWide(codePage, lineBytes, converted_)) converted_.clear();
    // A code page never yields more characters than bytes; never write more than that.
    count = std::min(converted_.size(), lineBytes.size());
    std::copy_n(converted_.data(), count, out);
  }
  consumed_ += length;
  position_ += length;
  if (outLength) *outLength = length;
  const int64_t beforeTerminator = consumed_;
  if (!SkipLineEnd()) return 0;
  const int64_t terminatorBytes = consumed_ - beforeTerminator;

  size_t written = count;
  if (terminatorBytes >= 1) out[written++] = terminator;
  if (terminatorBytes >= 2) out[written++] = terminator == kCR ? kLF : kCR;
  out[written] = u'\0';
  lineChars_ = static_cast<int>(written);
  status_ = kIOOk;
  return 1;
}

}  // namespace PPDParser
