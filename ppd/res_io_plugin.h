// A read-only plug-in over one named resource of a language module (a PE file loaded as
// data; nothing in it runs).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pe_resources.h"
#include "ppd/io_plugin.h"
#include "ppd/mem_io.h"

namespace PPDParser {

class CResIOPlugIn : public CBaseFileIOPlugIn {
 public:
  // With a module path the plug-in loads the module on its first Open and frees it when
  // destroyed; otherwise it uses `module` as given and never frees it. Type and name are
  // resource string names; the language picks among the resource's languages, any other
  // language serving when that one is missing.
  CResIOPlugIn(std::u16string_view modulePath, const platform::PeImage* module,
               std::u16string_view type, std::u16string_view name, uint16_t language);
  ~CResIOPlugIn() override;
  CResIOPlugIn(const CResIOPlugIn&) = delete;
  CResIOPlugIn& operator=(const CResIOPlugIn&) = delete;

  // Mode 1 (read) only.
  int Open(int mode) override;
  int Close() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  // Resources are read-only: always 0.
  uint32_t Write(const void* buffer, uint32_t count) override;
  int Seek(int64_t offset) override;
  // A plug-in for another resource of the same module and type.
  std::unique_ptr<CBaseFileIOPlugIn> CreateInstance(std::u16string_view name,
                                                    uint16_t language) const override;

 private:
  void Init(std::u16string_view modulePath, const platform::PeImage* module,
            std::u16string_view type, std::u16string_view name, uint16_t language);
  void Term();
  const platform::PeImage* Module() const;

  const platform::PeImage* module_ = nullptr;     // handed in; never freed here
  std::unique_ptr<platform::PeImage> ownModule_;  // loaded from modulePath_
  std::optional<std::u16string> modulePath_;
  std::optional<std::u16string> type_;
  std::optional<std::u16string> name_;
  std::vector<uint8_t> data_;       // the resource's bytes, kept until destruction
  std::unique_ptr<CMemIO> memory_;  // present while open
  uint16_t language_ = 0;
};

}  // namespace PPDParser
