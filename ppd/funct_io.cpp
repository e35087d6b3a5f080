/*
 * Runs the parser's byte stream over a plug-in. The constructor opens the plug-in, and Refill tops
 * up the one buffer after moving unread bytes to its front. ReadBytes and Seek go to the plug-in
 * directly. A failure sets state and status, and a closed stream refuses further refills.
 */
#include "ppd/funct_io.h"

#include <cstring>

namespace PPDParser {

CFunctIO::CFunctIO(CBaseIOPlugIn* plugIn)
    : plugIn_(plugIn), storage_(std::make_unique<uint8_t[]>(kBufferSize)) {
  SetBuffer(storage_.get(), kBufferSize, 0);
  state_ = kIOSetUp;
  status_ = kIOOk;
  Open();
  if (state_ == kIOClosed) {
    // Close overwrites the status, so the reason the open failed is saved and put back. The buffer
    // is then dropped, which makes every later Refill fail.
    const int why = status_;
    Close();
    state_ = kIOClosed;
    status_ = why;
    SetBuffer(nullptr, 0, 0);
    storage_.reset();
  }
}

CFunctIO::~CFunctIO() {
  if (plugIn_) plugIn_->Close();
}

void CFunctIO::Compact() {
  // For example, with position 9000 and 10240 bytes filled, the 1240 unread bytes move to the
  // front and reading resumes at 0.
  const int unread = filled_ - position_;
  if (position_ != 0 && unread != 0) {
    std::memmove(storage_.get(), storage_.get() + position_, static_cast<size_t>(unread));
  }
  position_ = 0;
  filled_ = unread;
}

int CFunctIO::Refill() {
  if (state_ != kIOReady || atEnd_ || !storage_) {
    state_ = kIOClosed;
    status_ = kIORefillFailed;
    return 0;
  }
  Compact();
  const uint32_t asked = static_cast<uint32_t>(kBufferSize - filled_);
  // A buffer already full of unread bytes counts as refilled.
  if (asked == 0) return 1;
  uint32_t delivered = plugIn_->Read(storage_.get() + filled_, asked);
  if (delivered > asked) delivered = asked;
  SetBuffer(storage_.get(), kBufferSize, filled_ + static_cast<int>(delivered));
  if (delivered > 0 || plugIn_->ReachedEnd()) {
    // A short read marks the end, so the next Refill fails.
    if (delivered < asked) atEnd_ = true;
    return 1;
  }
  state_ = kIOClosed;
  status_ = kIORefillFailed;
  return 0;
}

int CFunctIO::Open() {
  if (state_ == kIOSetUp) {
    if (plugIn_ && plugIn_->Open(kOpenRead)) {
      state_ = kIOReady;
      status_ = kIOOk;
      return 1;
    }
    Close();
    state_ = kIOClosed;
    status_ = kIOOpenRefused;
    return 0;
  }
  if (state_ == kIOReady) {
    Close();
    state_ = kIOClosed;
    status_ = kIOAlreadyOpen;
    return 0;
  }
  // Opening a stream that is already closed fails but keeps the status of whatever closed it.
  const int previous = status_;
  Close();
  state_ = kIOClosed;
  status_ = previous;
  return 0;
}

int CFunctIO::Close() {
  int result = 0;
  if (plugIn_ && plugIn_->Close()) {
    state_ = kIOReady;
    status_ = kIOOk;
    result = 1;
  } else {
    state_ = kIOClosed;
    status_ = kIOCloseRefused;
  }
  Reset();
  return result;
}

int CFunctIO::ReadBytes(void* out, uint32_t count, uint32_t* outCount) {
  status_ = kIONotReady;
  if (state_ != kIOReady || !out || count == 0 || !plugIn_) return 0;
  status_ = kIOIncomplete;
  uint32_t delivered = plugIn_->Read(out, count);
  if (delivered > count) delivered = count;
  if (delivered == 0 && !plugIn_->ReachedEnd()) return 0;
  if (outCount) *outCount = delivered;
  if (delivered < count) {
    atEnd_ = true;
    return delivered > 0 ? 1 : 0;
  }
  status_ = kIOOk;
  return 1;
}

int CFunctIO::Seek(int64_t offset) {
  status_ = kIONotReady;
  if (state_ != kIOReady || !plugIn_) return 0;
  status_ = kIOIncomplete;
  Reset();
  if (!plugIn_->Seek(offset)) return 0;
  consumed_ = offset;
  status_ = kIOOk;
  return 1;
}

}  // namespace PPDParser
