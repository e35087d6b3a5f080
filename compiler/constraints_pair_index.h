// A hash index from (key slot, option slot) pairs to numbers. Compiling the constraints of
// a PPD looks up its few thousand option pairs hundreds of thousands of times; a flat table
// answers in about one probe where a sorted list takes a binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/soup_slot_id.h"

namespace PPDParser {

class SlotPairIndex {
 public:
  // Makes room for `count` pairs in all, so that adding them does not grow the table step by
  // step.
  void Reserve(size_t count);
  // Adds `pair` with `number` unless the pair is held already, which keeps its number.
  void Insert(const SoupSlotPair& pair, uint32_t number);
  // The number of `pair`; none when it is not held. Inline: compiling constraints asks
  // this for nearly every option pair it enters or stores.
  std::optional<uint32_t> Find(const SoupSlotPair& pair) const {
    if (entries_.empty()) return std::nullopt;
    const uint64_t packed = Packed(pair);
    const size_t mask = entries_.size() - 1;
    for (size_t at = Home(packed); entries_[at].used; at = (at + 1) & mask) {
      if (entries_[at].pair == packed) return entries_[at].number;
    }
    return std::nullopt;
  }
  bool Contains(const SoupSlotPair& pair) const { return Find(pair).has_value(); }
  size_t Size() const { return count_; }

 private:
  struct Entry {
    uint64_t pair = 0;  // Packed()
    uint32_t number = 0;
    bool used = false;
  };

  static uint64_t Packed(const SoupSlotPair& pair) {
    return uint64_t{static_cast<uint32_t>(pair.first.Index())} << 32 |
           static_cast<uint32_t>(pair.second.Index());
  }
  // Where the probe for `packed` starts: the high bits of a multiplicative hash.
  size_t Home(uint64_t packed) const {
    return static_cast<size_t>((packed * 0x9e3779b97f4a7c15) >> shift_);
  }
  // Makes the table 2^bits entries, placing every entry anew.
  void Rebuild(unsigned bits);

  // Open addressing with linear probing, a power of two in size and at most half full.
  std::vector<Entry> entries_;
  size_t count_ = 0;
  unsigned shift_ = 64;  // 64 minus the log2 of the table size
};

}  // namespace PPDParser
