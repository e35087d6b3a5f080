// Arbitrary bytes as a settings cache file: ReadSection of every section, then the walk of
// each feature section that was accepted, must stay inside what was read. The PPD time in
// the header is set to the real PPD's and the total size to the input's, so the bytes get
// past the staleness check and on to the check of the directory. (The settings have no
// cache path, so the file's own time is not compared.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "compiler/cfg_settings.h"
#include "model/feature_section.h"
#include "model/key_setting.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "ppd/io_plugin.h"

namespace {

// Serves the fuzz input as the cache file, with the seek and read behaviour of a file.
class InputPlugIn : public PPDParser::CBaseFileIOPlugIn {
 public:
  explicit InputPlugIn(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int Open(int mode) override {
    if (open_ || mode != PPDParser::kOpenRead) return 0;
    open_ = true;
    at_ = 0;
    return 1;
  }
  int Close() override {
    const int was = open_ ? 1 : 0;
    open_ = false;
    return was;
  }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!open_ || at_ >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int Seek(int64_t offset) override {
    if (!open_ || offset < 0) return 0;
    at_ = static_cast<uint64_t>(offset);
    return 1;
  }
  std::unique_ptr<PPDParser::CBaseFileIOPlugIn> CreateInstance(std::u16string_view,
                                                               uint16_t) const override {
    return nullptr;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t at_ = 0;
  bool open_ = false;
};

class ValueSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<ValueSetting>(*this);
  }
};

volatile uint32_t sink;  // keeps the walk from being optimised away

// An empty PPD file for the run; removed at exit.
struct Ppd {
  Ppd() : path(platform::CreateTempFileBeside("/tmp/cache_file_fuzz").value_or("")) {
    time = platform::FileModifiedTime(path).value_or(0);
    if (time == 0) std::abort();
  }
  ~Ppd() { platform::RemoveFile(path); }

  std::string path;
  int64_t time = 0;
};

const Ppd& ThePpd() {
  static const Ppd ppd;
  return ppd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Ppd& ppd = ThePpd();
  std::vector<uint8_t> file(data, data + size);
  if (file.size() >= kCachePpdTimeOffset + 8) {
    StoreLE32(file.data() + kCachePpdTimeOffset, static_cast<uint32_t>(ppd.time));
    StoreLE32(file.data() + kCachePpdTimeOffset + 4,
              static_cast<uint32_t>(static_cast<uint64_t>(ppd.time) >> 32));
    StoreLE32(file.data() + kCacheTotalSizeOffset, static_cast<uint32_t>(file.size()));
  }
  InputPlugIn plugIn(file);
  CfgSettings settings(platform::Utf8ToWide(ppd.path), nullptr, &plugIn, nullptr, nullptr, u"");
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    if (!settings.ReadSection(index)) continue;
    const CfgSection& section = settings.sections[index];
    if (index == kSoupSection) {
      settings.soup.Load(section.block.get(), section.size);
      continue;
    }
    if (!IsFeatureSection(index)) continue;
    const auto view = FeatureSectionView::Check(section.block.get(), section.size);
    if (!view) __builtin_trap();  // ReadSection accepted what the check refuses
    // Touch every byte of every record, and value each key once.
    KVCache values;
    uint32_t sum = 0;
    for (uint32_t record = 0; record < view->RecordCount(); ++record) {
      const uint8_t* bytes = view->Record(record);
      for (uint32_t i = 0; i < view->RecordSize(record); ++i) sum += bytes[i];
      values.Put(std::make_unique<ValueSetting>(view->RecordKey(record), SoupSlotID(1)).get(),
                 false);
    }
    const uint32_t needed = settings.WriteValues(index, values, nullptr, 0);
    std::vector<uint8_t> buffer(needed);
    if (settings.WriteValues(index, values, buffer.data(), needed) != needed) __builtin_trap();
    sink = sum;
  }
  return 0;
}
