// The PPD parser's line stream over a plug-in, through one fixed 10240-byte buffer.
#pragma once

#include <memory>

#include "ppd/base_io.h"
#include "ppd/io_plugin.h"

namespace PPDParser {

class CFunctIO : public CBaseIO {
 public:
  static constexpr int kBufferSize = 10240;

  // Opens `plugIn` (not owned; it must outlive the stream) for reading. When that fails
  // the stream is closed and GetStatus() tells why.
  explicit CFunctIO(CBaseIOPlugIn* plugIn);
  ~CFunctIO() override;

  void Compact() override;
  int Refill() override;
  int Seek(int64_t offset) override;
  int ReadBytes(void* out, uint32_t count, uint32_t* outCount) override;
  virtual int Open();
  virtual int Close();

 private:
  CBaseIOPlugIn* plugIn_;
  std::unique_ptr<uint8_t[]> storage_;
};

}  // namespace PPDParser
