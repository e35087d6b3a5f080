// Byte sources of the PPD parser and of the settings cache file: a plug-in opens, reads,
// writes, seeks and closes one named source, and makes siblings of its own kind for other
// names ("*Include" files, the extensions PPD).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace PPDParser {

// The only open modes a plug-in accepts.
inline constexpr int kOpenWrite = 0;      // always create (truncate), write
inline constexpr int kOpenRead = 1;       // open existing, read
inline constexpr int kOpenReadWrite = 2;  // open existing, read and write

class CBaseIOPlugIn {
 public:
  virtual ~CBaseIOPlugIn() = default;
  // 1 on success, 0 on failure.
  virtual int Open(int mode) = 0;
  virtual int Close() = 0;
  // Bytes delivered. 0 is the end of the data when ReachedEnd() is true afterwards, else a
  // failure.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Bytes written, 0 on failure.
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  // Absolute offset from the start of the source; 1 on success.
  virtual int Seek(int64_t offset) = 0;

  // Whether the last Read found the source exhausted (what Windows reports through the
  // thread's last error).
  bool ReachedEnd() const { return reachedEnd_; }

 protected:
  void SetReachedEnd(bool reachedEnd) { reachedEnd_ = reachedEnd; }

 private:
  bool reachedEnd_ = false;
};

class CBaseFileIOPlugIn : public CBaseIOPlugIn {
 public:
  // A new plug-in of the same concrete kind for `name` (empty: no name), opening its
  // source in `language` where the kind has languages. Null when it cannot be made.
  virtual std::unique_ptr<CBaseFileIOPlugIn> CreateInstance(std::u16string_view name,
                                                            uint16_t language) const = 0;
};

}  // namespace PPDParser
