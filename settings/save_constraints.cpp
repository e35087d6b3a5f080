/*
 * Serializes a ConstraintForest's child lists as little-endian records behind a six-byte header,
 * which holds the format tag and then the record count at byte 2. It returns the bytes the whole
 * image needs, so a call without a buffer only measures. Keys without a list write nothing.
 */
#include "settings/save_constraints.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "settings/forests.h"
#include "settings/little_endian.h"

namespace {

constexpr uint16_t kFormatTag = 11;
constexpr uint32_t kHeaderSize = 6;
constexpr size_t kRecordCountAt = 2;
constexpr uint32_t kRecordHeaderSize = 10;
constexpr uint32_t kChildSize = 8;
// Longer lists split into several records under the same key: 40000 children make one record of
// 32767 and one of 7233.
constexpr size_t kMaxChildrenPerRecord = std::numeric_limits<int16_t>::max();

void StoreSlot(uint8_t* at, SoupSlotID slot) { StoreLE32(at, static_cast<uint32_t>(slot.Index())); }

void StoreRecord(uint8_t* at, const SoupSlotPair& node, const COptConstraints* children,
                 size_t count) {
  StoreLE16(at, static_cast<uint16_t>(count));
  StoreSlot(at + 2, node.first);
  StoreSlot(at + 6, node.second);
  at += kRecordHeaderSize;
  for (size_t i = 0; i < count; ++i, at += kChildSize) {
    StoreSlot(at, children[i].first);
    StoreSlot(at + 4, children[i].second);
  }
}

}  // namespace

uint32_t SaveConstraints(const ConstraintForest* forest, uint8_t* buffer, uint32_t size) {
  if (!forest) return 0;
  const bool writing = buffer && size >= kHeaderSize;
  if (writing) {
    std::memset(buffer, 0, kHeaderSize);
    StoreLE16(buffer, kFormatTag);
  }
  uint64_t total = kHeaderSize;
  uint32_t written = 0;
  for (const auto& [node, entry] : *forest) {
    if (!entry.children) continue;
    const auto& children = *entry.children;
    for (size_t first = 0; first < children.size(); first += kMaxChildrenPerRecord) {
      const size_t count = std::min(children.size() - first, kMaxChildrenPerRecord);
      const uint64_t at = total;
      total += kRecordHeaderSize + kChildSize * count;
      // Only whole records that fit are written. Since total only grows, they form a prefix, and
      // the count at byte 2 matches them.
      if (writing && total <= size) {
        StoreRecord(buffer + at, node, &children[first], count);
        StoreLE32(buffer + kRecordCountAt, ++written);
      }
    }
  }
  // Zero when the image would not fit in 32 bits.
  return total > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(total);
}
