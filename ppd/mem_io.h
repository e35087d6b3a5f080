// A stream over a block of bytes already in memory; serves the reads and seeks of the
// resource plug-in.
#pragma once

#include <cstddef>

#include "ppd/base_io.h"

namespace PPDParser {

class CMemIO : public CBaseIO {
 public:
  // The block is not owned and must outlive the stream. Without a block the stream is
  // never ready.
  CMemIO(const uint8_t* block, size_t size);
  ~CMemIO() override = default;

  int Refill() override;
  void Compact() override;
  int Seek(int64_t offset) override;
  int ReadBytes(void* out, uint32_t count, uint32_t* outCount) override;

  // Bytes of the block not read yet by ReadBytes.
  size_t Remaining() const { return size_ - sourcePosition_; }

 private:
  const uint8_t* source_;
  size_t size_;
  size_t sourcePosition_ = 0;
};

}  // namespace PPDParser
