#include "compiler/constraints_section.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "common/little_endian.h"
#include "compiler/constraints_pair_index.h"
#include "model/base_soup.h"
#include "model/forests.h"
#include "model/key_setting.h"
#include "model/record_layout.h"
#include "model/save_constraints.h"

namespace PPDParser {

namespace {

// The section has the header of a feature block whose one record is the constraint
// records, placed right behind the offset table.
constexpr uint32_t kBlockCount = 1;
static_assert(kConstraintSectionHeaderSize == kBlockHeaderSize + 4);

// The lists to store, laid out flat: writing them needs no second forest.
struct StoredConstraints {
  std::vector<SoupSlotPair> children;
  std::vector<ConstraintList> lists;  // views into `children`
};

// The (key, option) pairs `keys` defines, as FindChild finds them: an option's slot is the
// value of its setting, -1 without one.
SlotPairIndex DefinedPairs(const KeyOptionForest& keys) {
  SlotPairIndex defined;
  size_t optionCount = 0;
  for (const auto& [key, node] : keys) optionCount += node.children ? node.children->size() : 0;
  defined.Reserve(optionCount);
  for (const auto& [key, node] : keys) {
    if (!node.children) continue;
    for (const COptData& option : *node.children) {
      defined.Insert({key, option.setting ? option.setting->ValueId() : SoupSlotID()}, 0);
    }
  }
  return defined;
}

// The lists of `forest` to store: options that `keys` defines only, `from` renamed `to`.
void Substitute(const KeyOptionForest& keys, const ConstraintForest& forest, SoupSlotID from,
                SoupSlotID to, StoredConstraints& stored) {
  const SlotPairIndex defined = DefinedPairs(keys);
  const auto rename = [&](SoupSlotID key) { return key == from ? to : key; };
  struct Renamed {
    SoupSlotPair node;
    size_t first;  // its children are children[first, end)
    size_t end;
  };
  std::vector<Renamed> renamed;
  std::vector<SoupSlotPair> children;
  for (const auto& [node, entry] : forest) {
    if (!entry.children || entry.children->empty() || !defined.Contains(node)) {
      continue;
    }
    const size_t first = children.size();
    for (const COptConstraints& child : *entry.children) {
      if (defined.Contains(child)) {
        children.push_back({rename(child.first), child.second});
      }
    }
    renamed.push_back({{rename(node.first), node.second}, first, children.size()});
  }
  const auto byNode = [](const Renamed& a, const Renamed& b) { return a.node < b.node; };
  // Renaming mostly leaves the nodes in ascending order, each once: then the children are
  // stored as collected.
  if (std::adjacent_find(renamed.begin(), renamed.end(), std::not_fn(byNode)) == renamed.end()) {
    stored.children = std::move(children);
    const std::span<const SoupSlotPair> all(stored.children);
    for (const Renamed& node : renamed) {
      if (node.end > node.first) {
        stored.lists.push_back({node.node, all.subspan(node.first, node.end - node.first)});
      }
    }
    return;
  }
  // Otherwise the nodes of `from` move among the others, and a node that both keys have
  // gets the children of both in forest order, as adding them to one forest would give.
  std::stable_sort(renamed.begin(), renamed.end(), byNode);
  // Reserved in full, so that the lists' views stay valid while it fills.
  stored.children.reserve(children.size());
  for (auto group = renamed.begin(); group != renamed.end();) {
    const auto groupEnd = std::find_if(
        group, renamed.end(), [&](const Renamed& other) { return other.node != group->node; });
    const size_t first = stored.children.size();
    for (auto part = group; part != groupEnd; ++part) {
      stored.children.insert(stored.children.end(), children.begin() + part->first,
                             children.begin() + part->end);
    }
    if (stored.children.size() > first) {
      stored.lists.push_back(
          {group->node, std::span<const SoupSlotPair>(stored.children).subspan(first)});
    }
    group = groupEnd;
  }
}

void WriteHeader(uint8_t* buffer, uint32_t total) {
  std::memset(buffer, 0, kConstraintSectionHeaderSize);
  StoreLE32(buffer + kBlockTableOffsetField, kBlockHeaderSize);
  StoreLE32(buffer + kBlockTotalSizeOffset, total);
  StoreLE32(buffer + kBlockRecordCountOffset, kBlockCount);
  StoreLE32(buffer + kBlockHeaderSize, kConstraintSectionHeaderSize);
}

}  // namespace

std::vector<uint8_t> ConstraintSectionBytes(CBaseSoup& soup, const KeyOptionForest& keys,
                                            const ConstraintForest& forest, int32_t fromProperty,
                                            int32_t toProperty) {
  const SoupSlotID from = soup.GetPropertySlot(fromProperty, true);
  const SoupSlotID to = soup.GetPropertySlot(toProperty, true);
  try {
    StoredConstraints stored;
    Substitute(keys, forest, from, to, stored);
    const uint32_t records = SaveConstraintLists(stored.lists, nullptr, 0);
    if (records == 0 ||
        records > std::numeric_limits<uint32_t>::max() - kConstraintSectionHeaderSize) {
      return {};
    }
    std::vector<uint8_t> section(kConstraintSectionHeaderSize + records);
    WriteHeader(section.data(), static_cast<uint32_t>(section.size()));
    SaveConstraintLists(stored.lists, section.data() + kConstraintSectionHeaderSize, records);
    return section;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

uint32_t BuildConstraintSection(CBaseSoup& soup, const KeyOptionForest& keys,
                                const ConstraintForest& forest, int32_t fromProperty,
                                int32_t toProperty, uint8_t* buffer, uint32_t size) {
  const std::vector<uint8_t> section =
      ConstraintSectionBytes(soup, keys, forest, fromProperty, toProperty);
  const auto total = static_cast<uint32_t>(section.size());
  if (buffer && size >= total) std::copy(section.begin(), section.end(), buffer);
  return total;
}

}  // namespace PPDParser
