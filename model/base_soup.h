// The string soup: interns wide strings and numbers them from 0 in the order they were
// added, so the rest of the settings engine handles texts as small integers. A soup saves
// itself as a block of UTF-8 strings behind an offset table and loads itself back from one,
// so slots stored elsewhere stay valid from one process to the next.
//
// CBaseSoup owns the strings, the numbering, the lock, the persistence and the property
// look-up; a derived class supplies the index that finds a string's slot.
//
// Every operation takes the soup's own mutex. Pointers from GetString stay valid until the
// soup is cleared, loaded or destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/auto_mutex.h"
#include "model/property_table.h"
#include "model/soup_slot_id.h"
#include "model/text_arena.h"

// Where a soup block stores its own total size (u32): readers of stored blocks check it.
inline constexpr uint32_t kSoupBlockTotalSizeOffset = 8;

class CBaseSoup {
 public:
  CBaseSoup();
  virtual ~CBaseSoup();
  CBaseSoup(const CBaseSoup&) = delete;
  CBaseSoup& operator=(const CBaseSoup&) = delete;

  // The slot of `text`, adding it when absent; -1 for null text. Look-up and addition
  // happen within one hold of the mutex, so concurrent callers get one slot per string.
  virtual SoupSlotID Intern(const char16_t* text);
  // The soup's own copy of the string of `slot`, or null when there is none.
  virtual const char16_t* GetString(SoupSlotID slot) const;
  // Intern of a string object; the text ends at its first NUL.
  virtual SoupSlotID InternString(std::u16string_view text);
  // The slot of the keyword of property `propertyId` (5000 to 5150), resolved once per soup.
  // With addIfMissing the keyword is interned when not yet resolved; without it an
  // unresolved property answers -1 even when its keyword is present. Outside the table: -1.
  virtual SoupSlotID GetPropertySlot(int32_t propertyId, bool addIfMissing);
  // The position in `propertyIds` of the first property whose slot, resolved with
  // addIfMissing in list order, is `slot`; -1 when none is. Properties after it are left
  // unresolved, as with one GetPropertySlot call per property, but the mutex is taken once.
  int32_t FindProperty(std::span<const int32_t> propertyIds, SoupSlotID slot);
  // Writes the soup block into `buffer` and returns its size. Without a buffer, or with a
  // buffer smaller than the block, writes nothing and returns the size needed.
  virtual uint32_t Save(uint8_t* buffer, uint32_t size) const;
  // The soup block itself; empty when the soup does not fit a block's 32-bit sizes or
  // memory runs out.
  std::vector<uint8_t> SaveBlock() const;
  // Replaces the content with the strings of a soup block: 1 on success, 0 (soup unchanged)
  // for a block that is absent, shorter than its header, or whose header or offset table
  // does not fit in `size`. Nothing past `size` is read: an offset at or past `size` gives
  // an empty string and a last string without its NUL ends at `size`.
  virtual int Load(const uint8_t* block, uint32_t size);
  // Forgets every string and every resolved property slot.
  virtual void Clear();
  virtual uint32_t GetCount() const;
  // The most recently added slot holding `text`, or -1.
  virtual SoupSlotID Find(const char16_t* text) const = 0;
  // Appends a copy of `text` as a new slot, even when an equal string is present; Find
  // answers the new slot from then on. -1 for null text or when the copy cannot be made.
  virtual SoupSlotID Add(const char16_t* text) = 0;

  // Makes this soup a copy of `source` with the same slot numbering (duplicates included).
  void CopyFrom(const CBaseSoup* source);

 protected:
  // The index of the derived class. Called with the mutex held.
  virtual SoupSlotID FindHeld(std::u16string_view text) const = 0;
  // Indexes texts[slot] as `slot`; `texts` are the soup's strings by slot, or the strings
  // about to become them.
  virtual void IndexHeld(std::span<const std::u16string_view> texts, SoupSlotID slot) = 0;
  virtual void ClearIndexHeld() = 0;
  // Indexes every slot of `texts` into the empty index, in one call for a whole soup.
  virtual void IndexAllHeld(std::span<const std::u16string_view> texts) = 0;

  // Stores a copy of `text` as the next slot and indexes it; -1 when that fails. Mutex held.
  SoupSlotID AppendHeld(std::u16string_view text);
  // The strings by slot. Mutex held.
  std::span<const std::u16string_view> StringsHeld() const { return strings_; }

  mutable AutoMutex mutex_;

 private:
  SoupSlotID InternHeld(std::u16string_view text);
  SoupSlotID PropertySlotHeld(int32_t propertyId, bool addIfMissing);
  void ClearHeld();
  // Replaces every string with `texts`, in order, stored in `arena`, under one hold of
  // the mutex.
  bool ReplaceAll(TextArena arena, std::vector<std::u16string_view> texts);

  TextArena arena_;
  std::vector<std::u16string_view> strings_;  // each NUL-terminated in arena_
  std::array<SoupSlotID, kPropertyCount> propertySlots_;
};
