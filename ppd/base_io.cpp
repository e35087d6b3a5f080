#include "ppd/base_io.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"

namespace PPDParser {

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
bool IsTerminator(uint8_t byte) { return byte == kCR || byte == kLF; }

// The number of bytes at `start` before the first CR or LF, at most `limit`.
int LineLength(const uint8_t* start, int limit) {
  // Eight bytes at a time: a byte of (word XOR terminator) is zero where the terminator
  // is, and (w - 0x01..) & ~w & 0x80.. sets the top bit of the first zero byte of w (a
  // borrow can mark bytes after it, never one before). This finds the line's end without
  // a branch per byte; the remaining few bytes are checked one by one.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const auto zeroBytes = [](uint64_t w) { return (w - kOnes) & ~w & kHighs; };
  int length = 0;
  while (limit - length >= 8) {
    // Little-endian whatever the host, so that the lowest set bit is in the first byte.
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, start + length, sizeof word);
    } else {
      for (int i = 7; i >= 0; --i) word = (word << 8) | start[length + i];
    }
    const uint64_t found = zeroBytes(word ^ (kCR * kOnes)) | zeroBytes(word ^ (kLF * kOnes));
    if (found) return length + std::countr_zero(found) / 8;
    length += 8;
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
  linesPassed_ = 0;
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
    ++linesPassed_;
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
  // A code page's support is looked up once per stream and code page, not per line.
  if (codePage != checkedCodePage_) {
    checkedCodePage_ = codePage;
    codePageSupported_ = platform::IsCodePageSupported(codePage);
  }
  if (count < lineBytes.size() || !codePageSupported_) {
    if (!platform::MultiByteToWide(codePage, lineBytes, converted_)) converted_.clear();
    // A code page never yields more characters than bytes; never write more than that.
    count = std::min(converted_.size(), lineBytes.size());
    std::copy_n(converted_.data(), count, out);
  }
  consumed_ += length;
  position_ += length;
  ++linesPassed_;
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
