// Lists of slots keyed by a slot, held flat in ascending key order. Constraint compilation
// copies the options of the key forest into one of these once, and then asks about an
// option with a binary search over contiguous slots instead of a map walk and a virtual
// call per option record.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "settings/forests_fwd.h"
#include "settings/soup_slot_id.h"

namespace PPDParser {

class SlotLists {
 public:
  // The option slots of every key of `keys` that has a list of options (an empty one
  // included), in list order. An option's slot is the value of its setting, -1 without
  // one: the slot that FindChild of the forest matches.
  static SlotLists OptionsOf(const KeyOptionForest& keys);

  // Starts an empty list for `key`, which must be above the keys of the lists before it.
  void StartList(SoupSlotID key);
  // Appends `slot` to the list started last.
  void Append(SoupSlotID slot);

  // Whether `key` has a list.
  bool HasList(SoupSlotID key) const { return Find(key) != nullptr; }
  // The list of `key`; empty when it has none.
  std::span<const SoupSlotID> List(SoupSlotID key) const;
  // Whether the list of `key` holds `slot`.
  bool Contains(SoupSlotID key, SoupSlotID slot) const;

 private:
  struct Entry {
    SoupSlotID key;
    size_t first;  // the list is slots_[first, end)
    size_t end;
  };

  const Entry* Find(SoupSlotID key) const;

  std::vector<Entry> entries_;  // ascending key
  std::vector<SoupSlotID> slots_;
};

}  // namespace PPDParser
