#include "bidiserver/bidi_share.h"

#include <atomic>

#include "common/path.h"
#include "common/str_format.h"
#include "platform/codepage.h"
#include "platform/tick.h"

namespace {

// Other processes write the same bytes; the accesses are single loads and stores.
template <typename T>
T Load(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T>
void Store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace

CBiDiShare::CBiDiShare(const char16_t* baseName, const char16_t* libraryPath) {
  if (baseName == nullptr) return;
  std::unique_ptr<char16_t[]> fullName;
  if (libraryPath != nullptr) {
    std::unique_ptr<char16_t[]> title = PathFileTitle(libraryPath);
    if (title) fullName = StrFormatAlloc(u"%s:%s", title.get(), baseName);
  }
  const char16_t* mappingName = fullName ? fullName.get() : baseName;
  mapping_ = platform::SharedMemory::Open(platform::WideToUtf8(mappingName), sizeof(Block));
  if (!mapping_) return;
  created_ = mapping_->created();
  view_ = static_cast<Block*>(mapping_->data());
  if (created_) {
    Store(view_->clientCount, 0u);
    Store(view_->instanceCount, 0);
    Store(view_->lastActivity, platform::GetTickCount());
  }
  name_ = std::move(fullName);
}

CBiDiShare::~CBiDiShare() = default;

uint32_t CBiDiShare::ClientCount() const { return view_ ? Load(view_->clientCount) : 0; }

int32_t CBiDiShare::InstanceCount() const { return view_ ? Load(view_->instanceCount) : 0; }

int32_t CBiDiShare::AddInstance() {
  if (!view_) return 0;
  const int32_t count = Load(view_->instanceCount) + 1;
  Store(view_->instanceCount, count);
  return count;
}

int32_t CBiDiShare::RemoveInstance() {
  if (!view_) return 0;
  const int32_t count = Load(view_->instanceCount) - 1;
  Store(view_->instanceCount, count);
  return count;
}

uint32_t CBiDiShare::AddClient() {
  if (!view_) return 0;
  const uint32_t count = Load(view_->clientCount) + 1;
  Store(view_->clientCount, count);
  return count;
}

uint32_t CBiDiShare::RemoveClient() {
  if (!view_) return 0;
  uint32_t count = Load(view_->clientCount);
  if (count > 0) Store(view_->clientCount, --count);
  return count;
}

uint32_t CBiDiShare::LastActivity() const { return view_ ? Load(view_->lastActivity) : 0; }

void CBiDiShare::Touch() {
  if (view_) Store(view_->lastActivity, platform::GetTickCount());
}
