/*
 * Keeps an open-addressing table of packed pairs, which Insert grows through Reserve and Rebuild
 * before it passes half full.
 */
#include "compiler/constraints_pair_index.h"

namespace PPDParser {

namespace {

constexpr unsigned kInitialBits = 6;

}  // namespace

void SlotPairIndex::Insert(const SoupSlotPair& pair, uint32_t number) {
  // Staying at most half full guarantees that an empty entry ends every probe.
  if (2 * (count_ + 1) > entries_.size()) Reserve(count_ + 1);
  const uint64_t packed = Packed(pair);
  const size_t mask = entries_.size() - 1;
  size_t at = Home(packed);
  for (; entries_[at].used; at = (at + 1) & mask) {
    if (entries_[at].pair == packed) return;
  }
  entries_[at] = {packed, number, true};
  ++count_;
}

void SlotPairIndex::Reserve(size_t count) {
  unsigned bits = kInitialBits;
  while ((size_t{1} << bits) < 2 * count) ++bits;
  if ((size_t{1} << bits) > entries_.size()) Rebuild(bits);
}

void SlotPairIndex::Rebuild(unsigned bits) {
  std::vector<Entry> old(size_t{1} << bits);
  old.swap(entries_);
  // Set before reinserting, since Home reads shift_ to place entries in the new size.
  shift_ = 64 - bits;
  const size_t mask = entries_.size() - 1;
  for (const Entry& entry : old) {
    if (!entry.used) continue;
    size_t at = Home(entry.pair);
    while (entries_[at].used) at = (at + 1) & mask;
    entries_[at] = entry;
  }
}

}  // namespace PPDParser
