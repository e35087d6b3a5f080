// A plug-in over one file on disk.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"
#include "ppd/io_plugin.h"

namespace PPDParser {

class CFileIOPlugIn : public CBaseFileIOPlugIn {
 public:
  // Without a path every Open fails. A path the system cannot take as it stands (too long,
  // a part too long, a NUL) is refused and leaves the plug-in without a path.
  explicit CFileIOPlugIn(std::u16string_view path = {});
  ~CFileIOPlugIn() override;
  CFileIOPlugIn(const CFileIOPlugIn&) = delete;
  CFileIOPlugIn& operator=(const CFileIOPlugIn&) = delete;

  int Open(int mode) override;
  int Close() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  int Seek(int64_t offset) override;
  // The language plays no part for files.
  std::unique_ptr<CBaseFileIOPlugIn> CreateInstance(std::u16string_view name,
                                                    uint16_t language) const override;

  bool HasPath() const { return path_.has_value(); }

 private:
  void Init(std::u16string_view path);
  void Term();

  std::optional<std::string> path_;  // as the file system takes it (UTF-8)
  platform::File file_;
};

}  // namespace PPDParser
