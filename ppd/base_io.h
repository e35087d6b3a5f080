// Buffered byte streams: the line reader of the PPD parser and the memory stream behind
// resource reads.
#pragma once

#include <cstdint>
#include <string>

namespace PPDParser {

// Result codes left in a stream's status.
enum IOStatus : int {
  kIOOk = 0,
  kIOFresh = 1,         // freshly constructed
  kIOAlreadyOpen = 2,   // Open on an open stream; the stream is now closed
  kIOOpenRefused = 3,   // the plug-in refused to open
  kIONotReady = 4,      // the stream is not ready
  kIOCloseRefused = 5,  // the plug-in refused to close
  kIORefillFailed = 6,  // refilling the buffer failed
  kIOIncomplete = 7,    // did not complete; after ReadLine: no further line
  kIOLineTooLong = 8,   // an over-long line was skipped
};

enum IOState : int { kIOReady = 0, kIOSetUp = 1, kIOClosed = 2 };

class CBaseIO {
 public:
  // Consumes the line terminator at the read position: CR, LF, CR LF or LF CR.
  virtual int SkipLineEnd();
  // Installs a buffer; the read position goes back to its start.
  virtual void SetBuffer(const uint8_t* buffer, int capacity, int filled);
  // Forgets the buffered bytes, the end flag and the consumed count.
  virtual void Reset();
  // Moves the unread bytes to the front of the buffer.
  virtual void Compact() = 0;
  virtual int Refill() = 0;
  virtual ~CBaseIO() = default;
  virtual int Seek(int64_t offset) = 0;
  // Reads one line of at most maxBytes - 1 bytes into `out` (maxBytes + 2 characters):
  // the line converted from `codePage`, its terminator characters and a NUL. Returns 0 at
  // the end of the data (status 7), on failure, and after skipping an over-long line
  // (status 8). `outLength` receives the line's length in bytes, terminator excluded.
  virtual int ReadLine(char16_t* out, int maxBytes, int* outLength, uint32_t codePage);
  virtual int ReadBytes(void* out, uint32_t count, uint32_t* outCount) = 0;

  // Characters the last successful ReadLine wrote before its NUL, terminators included.
  int LineChars() const { return lineChars_; }
  int GetStatus() const { return status_; }
  int GetState() const { return state_; }
  // Bytes handed out so far, counted from the start of the source.
  int64_t Consumed() const { return consumed_; }
  // Lines ReadLine has passed, delivered or skipped as over-long, since the last Reset:
  // the 1-based number of the line last read, for saying where a statement stands.
  int LinesPassed() const { return linesPassed_; }

 protected:
  CBaseIO() = default;
  CBaseIO(const CBaseIO&) = delete;
  CBaseIO& operator=(const CBaseIO&) = delete;

  int state_ = kIOClosed;
  int status_ = kIOFresh;
  bool atEnd_ = false;
  int64_t consumed_ = 0;
  const uint8_t* buffer_ = nullptr;
  int filled_ = 0;
  int position_ = 0;
  int capacity_ = 0;
  int linesPassed_ = 0;

 private:
  std::u16string converted_;  // reused for every line
  int lineChars_ = 0;
  // The last code page ReadLine looked up, and whether it is supported. No code page is
  // numbered UINT32_MAX, and none such is supported.
  uint32_t checkedCodePage_ = UINT32_MAX;
  bool codePageSupported_ = false;
};

}  // namespace PPDParser
