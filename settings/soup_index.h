// The soup's index from string to slot: open addressing with linear probing over a
// power-of-two table kept at most half full. One flat table, so that indexing a loaded soup
// allocates once instead of once per string. The strings stay with the soup; the index
// holds views of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/soup_slot_id.h"

template <typename Hash, typename Equal>
class SoupIndex {
 public:
  SoupSlotID Find(std::u16string_view text) const {
    if (table_.empty()) return SoupSlotID();
    return table_[Position(text, HashOf(text))].slot;
  }

  // Maps `stored`, which must outlive its entry, to `slot`; an equal string already present
  // is mapped to the new slot. May throw std::bad_alloc, leaving the index as it was.
  void Insert(std::u16string_view stored, SoupSlotID slot) {
    if (2 * (count_ + 1) > table_.size()) Rehash(std::max<size_t>(kMinimumSize, 2 * table_.size()));
    const uint32_t hash = HashOf(stored);
    Entry& entry = table_[Position(stored, hash)];
    if (entry.slot.IsNone()) ++count_;
    entry = {stored, slot, hash};
  }

  // Room for `count` strings in all without a further rehash.
  void Reserve(size_t count) {
    size_t size = kMinimumSize;
    while (size < 2 * count) size *= 2;
    if (size > table_.size()) Rehash(size);
  }

  void Clear() {
    table_.clear();
    count_ = 0;
  }

 private:
  static constexpr size_t kMinimumSize = 64;

  struct Entry {
    std::u16string_view text;
    SoupSlotID slot;  // none for an empty entry
    uint32_t hash;    // kept, so that probing rarely compares texts and growing never rehashes them
  };

  static uint32_t HashOf(std::u16string_view text) { return static_cast<uint32_t>(Hash{}(text)); }

  // The entry holding `text`, or the empty entry where it belongs.
  size_t Position(std::u16string_view text, uint32_t hash) const {
    const size_t mask = table_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& entry = table_[at];
      if (entry.slot.IsNone() || (entry.hash == hash && Equal{}(entry.text, text))) return at;
    }
  }

  void Rehash(size_t size) {
    std::vector<Entry> old(size);
    old.swap(table_);
    const size_t mask = table_.size() - 1;
    for (const Entry& entry : old) {
      if (entry.slot.IsNone()) continue;
      size_t at = entry.hash & mask;
      while (!table_[at].slot.IsNone()) at = (at + 1) & mask;
      table_[at] = entry;
    }
  }

  std::vector<Entry> table_;
  size_t count_ = 0;
};
