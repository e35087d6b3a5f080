// A plug-in over named byte blocks held in memory, for tests and fuzzing: sources are
// served without touching the file system, and a name it does not hold fails to open.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ppd/io_plugin.h"

namespace ppd_test {

// Plug-ins made by CreateInstance share one Sources map through the shared_ptr, while each keeps
// its own name, offset and open flag.
class MemoryPlugIn : public PPDParser::CBaseFileIOPlugIn {
 public:
  using Sources = std::map<std::u16string, std::string>;

  explicit MemoryPlugIn(std::shared_ptr<const Sources> sources, std::u16string name = {})
      : sources_(std::move(sources)), name_(std::move(name)) {}

  int Open(int mode) override {
    const auto it = sources_->find(name_);
    // A second Open, any mode other than kOpenRead, or a name not in the map fails, and Close runs
    // first, so a failed Open leaves the plug-in closed.
    if (open_ || mode != PPDParser::kOpenRead || it == sources_->end()) {
      Close();
      return 0;
    }
    data_ = &it->second;
    offset_ = 0;
    open_ = true;
    return 1;
  }
  int Close() override {
    const int wasOpen = open_ ? 1 : 0;
    open_ = false;
    return wasOpen;
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    // The end flag is cleared first, so a read on a closed plug-in is a failure and not the end;
    // it is set only when an open read yields 0 bytes.
    SetReachedEnd(false);
    if (!open_) return 0;
    // Seek never lets offset_ pass the size, so the subtraction cannot wrap around.
    const size_t n = std::min<size_t>(count, data_->size() - offset_);
    std::memcpy(buffer, data_->data() + offset_, n);
    offset_ += n;
    SetReachedEnd(n == 0);
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int Seek(int64_t offset) override {
    // A seek to exactly the size is allowed; the next Read returns 0 and sets the end flag.
    if (!open_ || offset < 0 || static_cast<size_t>(offset) > data_->size()) return 0;
    offset_ = static_cast<size_t>(offset);
    return 1;
  }
  std::unique_ptr<PPDParser::CBaseFileIOPlugIn> CreateInstance(std::u16string_view name,
                                                               uint16_t) const override {
    return std::make_unique<MemoryPlugIn>(sources_, std::u16string(name));
  }

 private:
  std::shared_ptr<const Sources> sources_;
  std::u16string name_;
  // Points into the shared map, which stays alive as long as sources_ holds it.
  const std::string* data_ = nullptr;
  size_t offset_ = 0;
  bool open_ = false;
};

}  // namespace ppd_test
