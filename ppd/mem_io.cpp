#include "ppd/mem_io.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace PPDParser {

CMemIO::CMemIO(const uint8_t* block, size_t size) : source_(block), size_(block ? size : 0) {
  if (!block) return;
  // The line buffer counts in int; a larger block is still served whole by ReadBytes.
  const int buffered = static_cast<int>(std::min<size_t>(size_, INT_MAX));
  SetBuffer(block, buffered, buffered);
  state_ = kIOReady;
  status_ = kIOOk;
}

// The whole block is buffered from the start: there is never anything more to read.
int CMemIO::Refill() {
  atEnd_ = true;
  return 1;
}

// The block belongs to the caller and is read-only; nothing is ever moved.
void CMemIO::Compact() {}

int CMemIO::Seek(int64_t offset) {
  status_ = kIONotReady;
  if (state_ != kIOReady) return 0;
  status_ = kIOIncomplete;
  Reset();
  if (offset < 0 || static_cast<uint64_t>(offset) >= size_) return 0;
  sourcePosition_ = static_cast<size_t>(offset);
  consumed_ = offset;
  status_ = kIOOk;
  return 1;
}

int CMemIO::ReadBytes(void* out, uint32_t count, uint32_t* outCount) {
  status_ = kIONotReady;
  if (state_ != kIOReady || !out || count == 0) return 0;
  status_ = kIOIncomplete;
  const size_t remaining = Remaining();
  const size_t copied = std::min<size_t>(count, remaining);
  if (copied) std::memcpy(out, source_ + sourcePosition_, copied);
  sourcePosition_ += copied;
  if (outCount) *outCount = static_cast<uint32_t>(copied);
  if (copied < count) {
    atEnd_ = true;
    return remaining > 0 ? 1 : 0;
  }
  status_ = kIOOk;
  return 1;
}

}  // namespace PPDParser
