/*
 * Serialises a constraint forest into a section. The forest is first filtered to stored options
 * with one key renamed, then sized by SaveConstraints, and the header and records are written only
 * when the caller's buffer is large enough. The returned total lets a caller pass a null buffer
 * first to learn the size needed. A result of 0 means there are no records, the total would
 * overflow, or memory ran out.
 */
#include "ppd/constraints_section.h"

#include <cstring>
#include <limits>
#include <new>

#include "ppd/record_layout.h"
#include "settings/base_soup.h"
#include "settings/forests.h"
#include "settings/little_endian.h"
#include "settings/save_constraints.h"

namespace PPDParser {

namespace {

// The section has the header of a feature block whose one record is the constraint
// records, placed right behind the offset table.
constexpr uint32_t kBlockCount = 1;
static_assert(kConstraintSectionHeaderSize == kBlockHeaderSize + 4);

// The forest to store: stored options only, `from` renamed `to`.
void Substitute(const KeyOptionForest& keys, const ConstraintForest& forest, SoupSlotID from,
                SoupSlotID to, ConstraintForest& stored) {
  const auto rename = [&](SoupSlotID key) { return key == from ? to : key; };
  for (const auto& [node, entry] : forest) {
    // Nodes are kept only when they have children and the key forest has their option; children
    // are filtered the same way, and renaming changes only the key, never the option.
    if (!entry.children || entry.children->empty() || !keys.FindChild(node.first, node.second)) {
      continue;
    }
    const SoupSlotPair renamed{rename(node.first), node.second};
    stored.SetData(renamed, renamed.first);
    for (const COptConstraints& child : *entry.children) {
      if (keys.FindChild(child.first, child.second)) {
        stored.AddChild(renamed, COptConstraints({rename(child.first), child.second}));
      }
    }
  }
}

// There is one block: its table follows the block header, and the table's single entry points at
// the records just behind it.
void WriteHeader(uint8_t* buffer, uint32_t total) {
  std::memset(buffer, 0, kConstraintSectionHeaderSize);
  StoreLE32(buffer + kBlockTableOffsetField, kBlockHeaderSize);
  StoreLE32(buffer + kBlockTotalSizeOffset, total);
  StoreLE32(buffer + kBlockRecordCountOffset, kBlockCount);
  StoreLE32(buffer + kBlockHeaderSize, kConstraintSectionHeaderSize);
}

}  // namespace

uint32_t BuildConstraintSection(CBaseSoup& soup, const KeyOptionForest& keys,
                                const ConstraintForest& forest, int32_t fromProperty,
                                int32_t toProperty, uint8_t* buffer, uint32_t size) {
  const SoupSlotID from = soup.GetPropertySlot(fromProperty, true);
  const SoupSlotID to = soup.GetPropertySlot(toProperty, true);
  try {
    ConstraintForest stored;
    Substitute(keys, forest, from, to, stored);
    // Called without a buffer, this gives the records' byte size, which must fit in uint32
    // together with the header.
    const uint32_t records = SaveConstraints(&stored, nullptr, 0);
    if (records == 0 ||
        records > std::numeric_limits<uint32_t>::max() - kConstraintSectionHeaderSize) {
      return 0;
    }
    const uint32_t total = kConstraintSectionHeaderSize + records;
    // A missing or short buffer leaves it untouched, yet the total needed is still returned.
    if (buffer && size >= total) {
      WriteHeader(buffer, total);
      SaveConstraints(&stored, buffer + kConstraintSectionHeaderSize, records);
    }
    return total;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace PPDParser
