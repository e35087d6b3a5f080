#include "model/base_soup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "common/little_endian.h"
#include "platform/codepage.h"

namespace {

// The soup block: a 48-byte header, an offset table of one 32-bit entry per string, then the
// strings as NUL-terminated UTF-8. All integers little-endian.
constexpr uint32_t kHeaderSize = 48;
constexpr size_t kHeaderSizeAt = 0;
constexpr size_t kTableSizeAt = 4;
constexpr size_t kTotalSizeAt = kSoupBlockTotalSizeOffset;
constexpr size_t kCountAt = 12;
constexpr uint32_t kEntrySize = 4;

constexpr size_t kInitialCapacity = 512;

// The part of `text` before its first NUL. Interned texts rarely hold one, yet each must be
// searched: four units are tested at a time.
std::u16string_view BeforeNul(std::u16string_view text) {
  constexpr uint64_t kLowBits = 0x0001000100010001;
  constexpr uint64_t kHighBits = 0x8000800080008000;
  size_t at = 0;
  for (; text.size() - at >= 4; at += 4) {
    uint64_t units;
    std::memcpy(&units, text.data() + at, sizeof units);
    if ((units - kLowBits) & ~units & kHighBits) break;  // some unit is 0
  }
  while (at < text.size() && text[at] != 0) ++at;
  return text.substr(0, at);
}

}  // namespace

CBaseSoup::CBaseSoup() = default;

CBaseSoup::~CBaseSoup() = default;

SoupSlotID CBaseSoup::Intern(const char16_t* text) {
  if (!text) return SoupSlotID();
  AutoLock hold(mutex_);
  return InternHeld(std::u16string_view(text));
}

const char16_t* CBaseSoup::GetString(SoupSlotID slot) const {
  AutoLock hold(mutex_);
  if (slot.IsNone() || static_cast<size_t>(slot.Index()) >= strings_.size()) return nullptr;
  return strings_[static_cast<size_t>(slot.Index())].data();
}

SoupSlotID CBaseSoup::InternString(std::u16string_view text) {
  text = BeforeNul(text);
  AutoLock hold(mutex_);
  return InternHeld(text);
}

SoupSlotID CBaseSoup::GetPropertySlot(int32_t propertyId, bool addIfMissing) {
  AutoLock hold(mutex_);
  return PropertySlotHeld(propertyId, addIfMissing);
}

int32_t CBaseSoup::FindProperty(std::span<const int32_t> propertyIds, SoupSlotID slot) {
  AutoLock hold(mutex_);
  for (size_t i = 0; i < propertyIds.size(); ++i) {
    const SoupSlotID resolved = PropertySlotHeld(propertyIds[i], true);
    if (!resolved.IsNone() && resolved == slot) return static_cast<int32_t>(i);
  }
  return -1;
}

SoupSlotID CBaseSoup::PropertySlotHeld(int32_t propertyId, bool addIfMissing) {
  if (propertyId < kFirstPropertyId || propertyId > kLastPropertyId) return SoupSlotID();
  SoupSlotID& resolved = propertySlots_[static_cast<size_t>(propertyId - kFirstPropertyId)];
  if (resolved.IsNone() && addIfMissing) {
    resolved = InternHeld(std::u16string_view(PropertyKeyword(propertyId)));
  }
  return resolved;
}

std::vector<uint8_t> CBaseSoup::SaveBlock() const {
  AutoLock hold(mutex_);
  const size_t count = strings_.size();
  const uint64_t tableEnd = kHeaderSize + uint64_t{kEntrySize} * count;
  if (tableEnd > std::numeric_limits<uint32_t>::max()) return {};
  std::vector<uint8_t> block;
  try {
    // Room for an all-ASCII soup, the usual case, in one allocation.
    uint64_t asciiSize = tableEnd;
    for (const std::u16string_view text : strings_) asciiSize += text.size() + 1;
    if (asciiSize <= std::numeric_limits<uint32_t>::max()) block.reserve(asciiSize);
    block.resize(tableEnd);
    std::string converted;
    for (size_t i = 0; i < count; ++i) {
      const std::u16string_view text = strings_[i];
      const size_t at = block.size();
      StoreLE32(block.data() + kHeaderSize + kEntrySize * i, static_cast<uint32_t>(at));
      // ASCII text is its own UTF-8: it is narrowed straight into the block.
      block.resize(at + text.size() + 1);
      if (platform::NarrowAscii(text, reinterpret_cast<char*>(block.data() + at)) < text.size()) {
        block.resize(at);
        platform::WideToMultiByte(platform::kCodePageUtf8, text, converted);
        block.insert(block.end(), converted.begin(), converted.end());
        block.push_back(0);
      }
      // The block's size fields are 32-bit; a larger soup has no block.
      if (block.size() > std::numeric_limits<uint32_t>::max()) return {};
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  StoreLE32(block.data() + kHeaderSizeAt, kHeaderSize);
  StoreLE32(block.data() + kTableSizeAt, static_cast<uint32_t>(kEntrySize * count));
  StoreLE32(block.data() + kTotalSizeAt, static_cast<uint32_t>(block.size()));
  StoreLE32(block.data() + kCountAt, static_cast<uint32_t>(count));
  return block;
}

uint32_t CBaseSoup::Save(uint8_t* buffer, uint32_t size) const {
  const std::vector<uint8_t> block = SaveBlock();
  const auto total = static_cast<uint32_t>(block.size());
  if (buffer && size >= total) std::memcpy(buffer, block.data(), total);
  return total;
}

int CBaseSoup::Load(const uint8_t* block, uint32_t size) {
  if (!block || size < kHeaderSize) return 0;
  const uint32_t headerSize = LoadLE32(block + kHeaderSizeAt);
  if (headerSize > kHeaderSize || LoadLE32(block + kTotalSizeAt) > size) return 0;

  // A shorter header reads as zero past its end; the offset table follows it.
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, block, headerSize);
  const uint32_t count = LoadLE32(header + kCountAt);
  if (headerSize + uint64_t{kEntrySize} * count > size) return 0;

  TextArena arena;
  std::vector<std::u16string_view> loaded;
  try {
    loaded.reserve(count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The bytes of string `i`: up to its NUL or the end of the block; none for an offset of 0
  // or one past the block.
  const auto bytesOf = [block, size, headerSize](uint32_t i) {
    const uint32_t offset = LoadLE32(block + headerSize + kEntrySize * i);
    if (offset == 0 || offset >= size) return std::string_view();
    const char* start = reinterpret_cast<const char*>(block + offset);
    const void* nul = std::memchr(start, 0, size - offset);
    return std::string_view(start, nul ? static_cast<const char*>(nul) - start : size - offset);
  };

  // Most blocks are ASCII throughout: then the whole block is widened in one pass (its NULs
  // too) and every string is a view into that copy at its own offset. The unit after the
  // block ends an unterminated last string and stands for every empty one.
  char16_t* const widened = arena.Allocate(size_t{size} + 1);
  if (!widened) return 0;
  if (platform::WidenAscii(std::string_view(reinterpret_cast<const char*>(block), size), widened) ==
      size) {
    widened[size] = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string_view bytes = bytesOf(i);
      const char16_t* const text =
          bytes.empty() ? widened + size
                        : widened + (reinterpret_cast<const uint8_t*>(bytes.data()) - block);
      loaded.emplace_back(text, bytes.size());
    }
    return ReplaceAll(std::move(arena), std::move(loaded)) ? 1 : 0;
  }

  // Otherwise each string is converted on its own. UTF-8 never takes fewer bytes than
  // UTF-16 units and a bad byte becomes one unit, so the block's size plus a NUL per string
  // bounds the arena: one allocation.
  arena.Clear();
  if (!arena.Reserve(size_t{size} + count)) return 0;
  std::u16string converted;  // reused, so that its buffer is allocated once
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view bytes = bytesOf(i);
    char16_t* const text = arena.Allocate(bytes.size() + 1);
    if (!text) return 0;
    size_t length = platform::WidenAscii(bytes, text);
    if (length < bytes.size()) {
      platform::MultiByteToWide(platform::kCodePageUtf8, bytes, converted);
      length = std::min(converted.size(), bytes.size());
      std::copy_n(converted.begin(), length, text);
    }
    text[length] = 0;
    loaded.emplace_back(text, length);
  }
  return ReplaceAll(std::move(arena), std::move(loaded)) ? 1 : 0;
}

void CBaseSoup::Clear() {
  AutoLock hold(mutex_);
  ClearHeld();
}

uint32_t CBaseSoup::GetCount() const {
  AutoLock hold(mutex_);
  return static_cast<uint32_t>(strings_.size());
}

void CBaseSoup::CopyFrom(const CBaseSoup* source) {
  if (!source || source == this) return;
  TextArena arena;
  std::vector<std::u16string_view> copies;
  {
    AutoLock hold(source->mutex_);
    size_t units = 0;
    for (const std::u16string_view text : source->strings_) units += text.size() + 1;
    try {
      copies.reserve(source->strings_.size());
    } catch (const std::bad_alloc&) {
      return;
    }
    if (!arena.Reserve(units)) return;
    for (const std::u16string_view text : source->strings_) {
      copies.emplace_back(arena.Store(text), text.size());
    }
  }
  ReplaceAll(std::move(arena), std::move(copies));
}

SoupSlotID CBaseSoup::AppendHeld(std::u16string_view text) {
  if (strings_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return SoupSlotID();
  }
  const char16_t* const stored = arena_.Store(text);
  if (!stored) return SoupSlotID();
  const SoupSlotID slot(static_cast<int32_t>(strings_.size()));
  try {
    // Room for a typical PPD's strings is taken at the first append, not at construction:
    // a soup loaded from a block brings its own.
    if (strings_.capacity() == 0) strings_.reserve(kInitialCapacity);
    strings_.emplace_back(stored, text.size());
    IndexHeld(strings_, slot);
  } catch (const std::bad_alloc&) {
    if (strings_.size() > static_cast<size_t>(slot.Index())) strings_.pop_back();
    return SoupSlotID();
  }
  return slot;
}

SoupSlotID CBaseSoup::InternHeld(std::u16string_view text) {
  const SoupSlotID found = FindHeld(text);
  if (!found.IsNone()) return found;
  return AppendHeld(text);
}

void CBaseSoup::ClearHeld() {
  ClearIndexHeld();
  strings_.clear();
  arena_.Clear();
  propertySlots_.fill(SoupSlotID());
}

bool CBaseSoup::ReplaceAll(TextArena arena, std::vector<std::u16string_view> texts) {
  AutoLock hold(mutex_);
  ClearHeld();
  try {
    IndexAllHeld(texts);
  } catch (const std::bad_alloc&) {
    ClearHeld();
    return false;
  }
  arena_ = std::move(arena);
  strings_ = std::move(texts);
  return true;
}
