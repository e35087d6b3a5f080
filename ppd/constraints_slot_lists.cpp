/*
 * Keeps many slot lists end to end in one slot vector, each found through an entry holding its key
 * and a half-open range of that vector. Lists are built by StartList and then Append calls in
 * ascending key order, because Find binary-searches the entries by key; Append always extends the
 * list started last.
 */
#include "ppd/constraints_slot_lists.h"

#include <algorithm>

#include "features/key_setting.h"
#include "settings/forests.h"

namespace PPDParser {

SlotLists SlotLists::OptionsOf(const KeyOptionForest& keys) {
  SlotLists lists;
  // StartList requires the keys to ascend. A key whose node has no children pointer gets no list
  // at all, so HasList tells it apart from a key with an empty one.
  for (const auto& [key, node] : keys) {
    if (!node.children) continue;
    lists.StartList(key);
    for (const COptData& option : *node.children) {
      lists.Append(option.setting ? option.setting->ValueId() : SoupSlotID());
    }
  }
  return lists;
}

void SlotLists::StartList(SoupSlotID key) {
  entries_.push_back({key, slots_.size(), slots_.size()});
}

void SlotLists::Append(SoupSlotID slot) {
  slots_.push_back(slot);
  entries_.back().end = slots_.size();
}

std::span<const SoupSlotID> SlotLists::List(SoupSlotID key) const {
  const Entry* entry = Find(key);
  if (!entry) return {};
  return std::span<const SoupSlotID>(slots_).subspan(entry->first, entry->end - entry->first);
}

bool SlotLists::Contains(SoupSlotID key, SoupSlotID slot) const {
  const std::span<const SoupSlotID> list = List(key);
  return std::find(list.begin(), list.end(), slot) != list.end();
}

const SlotLists::Entry* SlotLists::Find(SoupSlotID key) const {
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), key,
                       [](const Entry& entry, SoupSlotID k) { return entry.key < k; });
  // lower_bound gives the first entry not below `key`, and that entry counts only if its key is
  // equal. A missing key yields null here and an empty span from List.
  return found != entries_.end() && found->key == key ? &*found : nullptr;
}

}  // namespace PPDParser
