// The soup's index from string to slot: open addressing with linear probing over a
// power-of-two table kept at most half full. An entry is a slot and its text's hash, eight
// bytes: the texts stay with the soup, which passes them in by slot, so a table for
// thousands of strings stays small enough to live in the cache.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/soup_slot_id.h"

template <typename Hash, typename Equal>
class SoupIndex {
 public:
  // The soup's strings, by slot: every slot in the index names one of them.
  using Texts = std::span<const std::u16string_view>;

  SoupSlotID Find(std::u16string_view text, Texts texts) const {
    if (table_.empty()) return SoupSlotID();
    return table_[Position(text, HashOf(text), texts)].slot;
  }

  // Maps the text of `slot`, texts[slot], to `slot`; an equal string already present is
  // mapped to the new slot. May throw std::bad_alloc, leaving the index as it was.
  void Insert(SoupSlotID slot, Texts texts) {
    if (2 * (count_ + 1) > table_.size()) Rehash(std::max<size_t>(kMinimumSize, 2 * table_.size()));
    const std::u16string_view text = texts[static_cast<size_t>(slot.Index())];
    const uint32_t hash = HashOf(text);
    Entry& entry = table_[Position(text, hash, texts)];
    if (entry.slot.IsNone()) ++count_;
    entry = {slot, hash};
  }

  // Maps every text of `texts` to its slot, in slot order, as an Insert of each would. May
  // throw std::bad_alloc, leaving the index as it was.
  void InsertAll(Texts texts) {
    Reserve(count_ + texts.size());
    // The hashes first, in a loop of their own: neighbouring texts are hashed side by side
    // instead of each waiting for the probe before it.
    std::vector<uint32_t> hashes(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) hashes[i] = HashOf(texts[i]);
    for (size_t i = 0; i < texts.size(); ++i) {
      Entry& entry = table_[Position(texts[i], hashes[i], texts)];
      if (entry.slot.IsNone()) ++count_;
      entry = {SoupSlotID(static_cast<int32_t>(i)), hashes[i]};
    }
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
    SoupSlotID slot;  // none for an empty entry
    uint32_t hash =
        0;  // kept, so that probing rarely compares texts and growing never rehashes them
  };

  static uint32_t HashOf(std::u16string_view text) { return static_cast<uint32_t>(Hash{}(text)); }

  // The entry holding `text`, or the empty entry where it belongs.
  size_t Position(std::u16string_view text, uint32_t hash, Texts texts) const {
    const size_t mask = table_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& entry = table_[at];
      if (entry.slot.IsNone()) return at;
      if (entry.hash == hash && Equal{}(texts[static_cast<size_t>(entry.slot.Index())], text)) {
        return at;
      }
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
