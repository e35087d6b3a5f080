/*
 * Maps the 12-byte shared record from a file in the runtime directory, named from the library's
 * file title and the base name, and keeps the instance count, the client count and a last-activity
 * tick in it. Each count is paired with a mark: the first Add of a kind shows the mark and the
 * last Remove hides it. The Live readers zero a count when this object holds nothing of that kind
 * and no other holder shows the mark, so counts left behind by killed processes reset. Every field
 * access is a single relaxed load or store; sequences of them rely on callers holding the instance
 * mutex.
 */
#include "bidiserver/bidi_share.h"

#include <atomic>

#include "bidiserver/instance_paths.h"
#include "common/path.h"
#include "common/str_format.h"
#include "platform/codepage.h"
#include "platform/runtime_dir.h"
#include "platform/tick.h"

namespace {

// The marks that living holders show.
constexpr int kServerMark = 0;
constexpr int kClientMark = 1;

// Other processes write the same bytes; the accesses are single loads and stores.
template <typename T>
T Load(T& field) {
  // Relaxed ordering: each field is read or written on its own, and no other data is published
  // through these fields.
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T>
void Store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace

CBiDiShare::CBiDiShare(const char16_t* baseName, const char16_t* libraryPath,
                       const std::string& runtimeDirectory) {
  if (baseName == nullptr) {
    error_ = "no record name";
    return;
  }
  std::unique_ptr<char16_t[]> fullName;
  // Without a library path, the record is named by the base name alone and name_ stays null.
  if (libraryPath != nullptr) {
    std::unique_ptr<char16_t[]> title = PathFileTitle(libraryPath);
    if (!title) {
      error_ = "the library path " + platform::WideToUtf8(libraryPath) +
               " is longer than the file system allows";
      return;
    }
    // For example, title "lib" and base name "X" give "lib:X".
    fullName = StrFormatAlloc(u"%s:%s", title.get(), baseName);
  }
  const std::string recordName = platform::WideToUtf8(fullName ? fullName.get() : baseName);
  const std::string directory =
      runtimeDirectory.empty() ? platform::RuntimeDirectory(&error_) : runtimeDirectory;
  // RuntimeDirectory and InstancePathsFor each fill error_ when they fail, leaving the object
  // without a view.
  if (directory.empty()) return;
  const std::optional<InstancePaths> paths = InstancePathsFor(directory, recordName, &error_);
  if (!paths) return;
  std::string why;
  mapping_ = platform::SharedMemory::Open(paths->record, sizeof(Block), &why, [](void* data) {
    Block* block = static_cast<Block*>(data);
    block->clientCount = 0;
    block->instanceCount = 0;
    block->lastActivity = platform::GetTickCount();
  });
  if (!mapping_) {
    error_ = "record file " + paths->record + ": " + why;
    return;
  }
  created_ = mapping_->created();
  view_ = static_cast<Block*>(mapping_->data());
  endpointPath_ = paths->endpoint;
  recordPath_ = paths->record;
  // name_ is set only here, after the mapping succeeded.
  name_ = std::move(fullName);
}

CBiDiShare::~CBiDiShare() = default;

uint32_t CBiDiShare::ClientCount() const { return view_ ? Load(view_->clientCount) : 0; }

int32_t CBiDiShare::InstanceCount() const { return view_ ? Load(view_->instanceCount) : 0; }

uint32_t CBiDiShare::LiveClientCount() {
  if (!view_) return 0;
  // A held mark means this object is itself a living client, so the check for other holders is
  // skipped and the stored count is kept.
  if (clientsHeld_ == 0 && !mapping_->MarkShownElsewhere(kClientMark)) {
    Store(view_->clientCount, 0u);
  }
  return Load(view_->clientCount);
}

int32_t CBiDiShare::LiveInstanceCount() {
  if (!view_) return 0;
  if (instancesHeld_ == 0 && !mapping_->MarkShownElsewhere(kServerMark)) {
    Store(view_->instanceCount, 0);
  }
  return Load(view_->instanceCount);
}

int32_t CBiDiShare::AddInstance() {
  if (!view_) return 0;
  const int32_t count = LiveInstanceCount() + 1;
  // For example, a new object that finds a stale count of 3 and no living marks: LiveInstanceCount
  // zeroes it, and 1 is stored.
  if (instancesHeld_++ == 0) mapping_->ShowMark(kServerMark);
  Store(view_->instanceCount, count);
  return count;
}

int32_t CBiDiShare::RemoveInstance() {
  if (!view_) return 0;
  Store(view_->instanceCount, Load(view_->instanceCount) - 1);
  // The mark is hidden before the recount, so when no other holder shows it, the returned count is
  // 0 even if it was stale.
  if (instancesHeld_ > 0 && --instancesHeld_ == 0) mapping_->HideMark(kServerMark);
  // The last living server leaves nothing counted, whoever died before it.
  return LiveInstanceCount();
}

uint32_t CBiDiShare::AddClient() {
  if (!view_) return 0;
  const uint32_t count = LiveClientCount() + 1;
  if (clientsHeld_++ == 0) mapping_->ShowMark(kClientMark);
  Store(view_->clientCount, count);
  return count;
}

uint32_t CBiDiShare::RemoveClient() {
  if (!view_) return 0;
  const uint32_t count = Load(view_->clientCount);
  // Clamped, so a count already at 0 stays 0 instead of wrapping around.
  if (count > 0) Store(view_->clientCount, count - 1);
  if (clientsHeld_ > 0 && --clientsHeld_ == 0) mapping_->HideMark(kClientMark);
  return LiveClientCount();
}

uint32_t CBiDiShare::LastActivity() const { return view_ ? Load(view_->lastActivity) : 0; }

void CBiDiShare::Touch() {
  if (view_) Store(view_->lastActivity, platform::GetTickCount());
}
