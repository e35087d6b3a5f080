/*
 * Serves one resource of a PE module as a read-only stream. Open loads the module when only a path
 * was given, copies the resource's bytes into data_ and puts a CMemIO over that copy. Read and
 * Seek go through that CMemIO until Close drops it. CreateInstance passes the same module choice
 * on to a plug-in for another resource.
 */
#include "ppd/res_io_plugin.h"

#include "common/resource.h"
#include "platform/codepage.h"

namespace PPDParser {

CResIOPlugIn::CResIOPlugIn(std::u16string_view modulePath, const platform::PeImage* module,
                           std::u16string_view type, std::u16string_view name, uint16_t language) {
  Init(modulePath, module, type, name, language);
}

CResIOPlugIn::~CResIOPlugIn() { Term(); }

void CResIOPlugIn::Init(std::u16string_view modulePath, const platform::PeImage* module,
                        std::u16string_view type, std::u16string_view name, uint16_t language) {
  language_ = language;
  // A path wins over a module: when both are given, `module` is ignored.
  if (!modulePath.empty()) {
    modulePath_ = std::u16string(modulePath);
  } else {
    module_ = module;
  }
  if (!name.empty()) name_ = std::u16string(name);
  if (!type.empty()) type_ = std::u16string(type);
}

void CResIOPlugIn::Term() {
  Close();
  ownModule_.reset();
  module_ = nullptr;
  modulePath_.reset();
  name_.reset();
  type_.reset();
  data_.clear();
  language_ = 0;
}

const platform::PeImage* CResIOPlugIn::Module() const {
  // With a path, this is null until the first Open loads the module.
  return modulePath_ ? ownModule_.get() : module_;
}

int CResIOPlugIn::Open(int mode) {
  // Opening while already open fails, and the stream is closed.
  if (!name_ || !type_ || memory_ || mode != kOpenRead) {
    Close();
    return 0;
  }
  // The module is loaded once and kept across Close and Open, until Term.
  if (modulePath_ && !ownModule_) {
    ownModule_ = platform::PeImage::Open(platform::WideToUtf8(*modulePath_));
  }
  uint32_t size = 0;
  const uint8_t* bytes = LoadResourceData(Module(), *type_, *name_, language_, &size);
  if (!bytes || size == 0) {
    Close();
    return 0;
  }
  // memory_ is null here, so no reader still points into data_ when it is reassigned.
  data_.assign(bytes, bytes + size);
  memory_ = std::make_unique<CMemIO>(data_.data(), data_.size());
  SetReachedEnd(false);
  return 1;
}

int CResIOPlugIn::Close() {
  memory_.reset();
  return 1;
}

uint32_t CResIOPlugIn::Read(void* buffer, uint32_t count) {
  // Cleared on every call; it is set only when the copy is exhausted.
  SetReachedEnd(false);
  if (!memory_) return 0;
  uint32_t delivered = 0;
  if (!memory_->ReadBytes(buffer, count, &delivered)) {
    // With the stream ready and a buffer given, ReadBytes fails only on an exhausted copy.
    SetReachedEnd(memory_->GetStatus() == kIOIncomplete);
    return 0;
  }
  return delivered;
}

uint32_t CResIOPlugIn::Write(const void* /*buffer*/, uint32_t /*count*/) { return 0; }

int CResIOPlugIn::Seek(int64_t offset) { return memory_ ? memory_->Seek(offset) : 0; }

std::unique_ptr<CBaseFileIOPlugIn> CResIOPlugIn::CreateInstance(std::u16string_view name,
                                                                uint16_t language) const {
  // With no type, the new plug-in's Open fails, since its type_ stays empty.
  const std::u16string_view type = type_ ? std::u16string_view(*type_) : std::u16string_view();
  if (modulePath_)
    return std::make_unique<CResIOPlugIn>(*modulePath_, nullptr, type, name, language);
  return std::make_unique<CResIOPlugIn>(std::u16string_view(), module_, type, name, language);
}

}  // namespace PPDParser
