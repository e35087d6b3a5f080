/*
 * Interns UTF-16 strings into numbered slots under one mutex: equal texts share a slot, found
 * through FindHeld and IndexHeld, and a slot number is the string's position in strings_. Public
 * methods take the lock and call the *Held helpers, which expect it to be held. Save writes a
 * little-endian block of header, offset table and UTF-8 texts. Load parses such a block into a new
 * list and swaps it in through ReplaceAll, as CopyFrom does with its copies. propertySlots_ caches
 * each property keyword's slot and is reset whenever the strings are.
 */
#include "settings/base_soup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "platform/codepage.h"
#include "settings/little_endian.h"

namespace {

// The soup block: a 48-byte header, an offset table of one 32-bit entry per string, then the
// strings as NUL-terminated UTF-8. All integers little-endian.
constexpr uint32_t kHeaderSize = 48;
constexpr size_t kHeaderSizeAt = 0;
constexpr size_t kTableSizeAt = 4;
constexpr size_t kTotalSizeAt = 8;
constexpr size_t kCountAt = 12;
constexpr uint32_t kEntrySize = 4;

constexpr size_t kInitialCapacity = 512;

}  // namespace

CBaseSoup::CBaseSoup() { strings_.reserve(kInitialCapacity); }

CBaseSoup::~CBaseSoup() = default;

SoupSlotID CBaseSoup::Intern(const char16_t* text) {
  if (!text) return SoupSlotID();
  AutoLock hold(mutex_);
  return InternHeld(std::u16string_view(text));
}

const char16_t* CBaseSoup::GetString(SoupSlotID slot) const {
  AutoLock hold(mutex_);
  if (slot.IsNone() || static_cast<size_t>(slot.Index()) >= strings_.size()) return nullptr;
  return strings_[static_cast<size_t>(slot.Index())].get();
}

SoupSlotID CBaseSoup::InternString(std::u16string_view text) {
  // A view with an embedded NUL is cut there, so u"ab\0c" interns as "ab"; npos keeps the whole
  // view.
  text = text.substr(0, text.find(u'\0'));
  AutoLock hold(mutex_);
  return InternHeld(text);
}

SoupSlotID CBaseSoup::GetPropertySlot(int32_t propertyId, bool addIfMissing) {
  const char16_t* keyword = PropertyKeyword(propertyId);
  if (!keyword) return SoupSlotID();
  AutoLock hold(mutex_);
  // A non-null keyword is taken to mean that propertyId lies within propertySlots_.
  SoupSlotID& resolved = propertySlots_[static_cast<size_t>(propertyId - kFirstPropertyId)];
  if (resolved.IsNone() && addIfMissing) resolved = InternHeld(std::u16string_view(keyword));
  return resolved;
}

uint32_t CBaseSoup::Save(uint8_t* buffer, uint32_t size) const {
  AutoLock hold(mutex_);
  const size_t count = strings_.size();
  std::vector<std::string> utf8;
  utf8.reserve(count);
  // Header, 4 bytes per offset, then the UTF-8 bytes plus a NUL per string. Example: "a" and "bc"
  // give 48 + 8 + 2 + 3 = 61.
  uint64_t total = kHeaderSize + uint64_t{kEntrySize} * count;
  for (const auto& text : strings_) {
    utf8.push_back(platform::WideToUtf8(text.get()));
    total += utf8.back().size() + 1;
  }
  // The block's size fields are 32-bit; a larger soup has no block.
  if (total > std::numeric_limits<uint32_t>::max()) return 0;
  // A null or short buffer only reports the size the block needs.
  if (!buffer || size < total) return static_cast<uint32_t>(total);

  const uint32_t tableSize = kEntrySize * static_cast<uint32_t>(count);
  std::memset(buffer, 0, kHeaderSize + tableSize);
  uint32_t at = kHeaderSize + tableSize;
  for (size_t i = 0; i < count; ++i) {
    // Offsets count from the block's start: in the 61-byte example, "a" sits at 56 and "bc" at 58.
    StoreLE32(buffer + kHeaderSize + kEntrySize * i, at);
    std::memcpy(buffer + at, utf8[i].data(), utf8[i].size());
    at += static_cast<uint32_t>(utf8[i].size());
    buffer[at++] = 0;
  }
  StoreLE32(buffer + kHeaderSizeAt, kHeaderSize);
  StoreLE32(buffer + kTableSizeAt, tableSize);
  StoreLE32(buffer + kTotalSizeAt, at);
  StoreLE32(buffer + kCountAt, static_cast<uint32_t>(count));
  return at;
}

int CBaseSoup::Load(const uint8_t* block, uint32_t size) {
  if (!block || size < kHeaderSize) return 0;
  const uint32_t headerSize = LoadLE32(block + kHeaderSizeAt);
  if (headerSize > kHeaderSize || LoadLE32(block + kTotalSizeAt) > size) return 0;

  // A shorter header reads as zero past its end; the offset table follows it.
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, block, headerSize);
  const uint32_t count = LoadLE32(header + kCountAt);
  // The whole offset table must lie inside the block; the 64-bit arithmetic stops a huge count
  // from wrapping.
  if (headerSize + uint64_t{kEntrySize} * count > size) return 0;

  std::vector<std::unique_ptr<char16_t[]>> loaded;
  loaded.reserve(count);
  std::u16string text;  // reused, so that its buffer is allocated once
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = LoadLE32(block + headerSize + kEntrySize * i);
    text.clear();
    // Offset 0 or past the end yields an empty string, so the slot numbering is kept; a text with
    // no NUL runs to the block's end.
    if (offset != 0 && offset < size) {
      const char* start = reinterpret_cast<const char*>(block + offset);
      const size_t room = size - offset;
      const void* nul = std::memchr(start, 0, room);
      const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : room;
      platform::MultiByteToWide(platform::kCodePageUtf8, std::string_view(start, length), text);
    }
    loaded.push_back(CopyText(text.c_str(), text.size()));
    // A failed copy abandons the load before ReplaceAll, leaving the current strings as they were.
    if (!loaded.back()) return 0;
  }
  // ReplaceAll appends without looking texts up, so each string keeps the slot number it had in
  // the block.
  return ReplaceAll(std::move(loaded)) ? 1 : 0;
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
  // The source's lock is released before ReplaceAll takes this soup's lock, so the two locks are
  // never held together.
  if (!source || source == this) return;
  std::vector<std::unique_ptr<char16_t[]>> copies;
  {
    AutoLock hold(source->mutex_);
    copies.reserve(source->strings_.size());
    for (const auto& text : source->strings_) {
      copies.push_back(CopyText(text.get(), std::char_traits<char16_t>::length(text.get())));
      if (!copies.back()) return;
    }
  }
  ReplaceAll(std::move(copies));
}

SoupSlotID CBaseSoup::AppendHeld(std::unique_ptr<char16_t[]> copy) {
  // Slot numbers are int32_t, so the count stops at its maximum; a null copy from a failed
  // CopyText yields none.
  if (!copy || strings_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return SoupSlotID();
  }
  const SoupSlotID slot(static_cast<int32_t>(strings_.size()));
  try {
    strings_.push_back(std::move(copy));
    IndexHeld(strings_.back().get(), slot);
  } catch (const std::bad_alloc&) {
    // If IndexHeld threw after push_back, the string is removed so that no slot remains that was
    // never returned.
    if (strings_.size() > static_cast<size_t>(slot.Index())) strings_.pop_back();
    return SoupSlotID();
  }
  return slot;
}

std::unique_ptr<char16_t[]> CBaseSoup::CopyText(const char16_t* text, size_t length) {
  std::unique_ptr<char16_t[]> copy(new (std::nothrow) char16_t[length + 1]);
  if (copy) {
    std::copy_n(text, length, copy.get());
    copy[length] = 0;
  }
  return copy;
}

SoupSlotID CBaseSoup::InternHeld(std::u16string_view text) {
  const SoupSlotID found = FindHeld(text);
  if (!found.IsNone()) return found;
  return AppendHeld(CopyText(text.data(), text.size()));
}

void CBaseSoup::ClearHeld() {
  ClearIndexHeld();
  strings_.clear();
  propertySlots_.fill(SoupSlotID());
}

bool CBaseSoup::ReplaceAll(std::vector<std::unique_ptr<char16_t[]>> texts) {
  AutoLock hold(mutex_);
  // The old contents are cleared first, so any failure below leaves the soup empty rather than as
  // it was.
  ClearHeld();
  try {
    strings_.reserve(texts.size());
    ReserveIndexHeld(texts.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (auto& text : texts) {
    if (AppendHeld(std::move(text)).IsNone()) {
      ClearHeld();
      return false;
    }
  }
  return true;
}
