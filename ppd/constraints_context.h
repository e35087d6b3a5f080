// What constraint compilation consults about the features a PPD really defines: the
// driver's soup, its default settings and its key forest, and the option names that mean
// "no choice".
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "ppd/constraints_slot_lists.h"
#include "ppd/record_writer.h"
#include "settings/forests_fwd.h"
#include "settings/soup_slot_id.h"

class CBaseSoup;
class KVCache;

namespace PPDParser {

class ConstraintContext {
 public:
  // Resolves the slots of "False", "None" and "Off" in `soup`, interning them when absent.
  // Statement tokens are interned with `intern`, the interning of the sections. The
  // features of `cache` and the options of `keys` are taken as they are now, so both are
  // complete before the context is made; later changes to them are not seen.
  ConstraintContext(CBaseSoup& soup, const KVCache& cache, const KeyOptionForest& keys,
                    InternForSectionFn intern);

  // The slot of a token as sections store it; negative when it has none.
  SoupSlotID InternToken(std::u16string_view token) const;

  // Whether the driver has a default setting for `key`, that is, whether the PPD defines it.
  bool IsFeature(SoupSlotID key) const;
  // Whether `key` has a list of options in the key forest.
  bool HasOptionList(SoupSlotID key) const { return options_.HasList(key); }
  size_t OptionCount(SoupSlotID key) const { return options_.List(key).size(); }
  // Whether `key` has the option `option`.
  bool HasOption(SoupSlotID key, SoupSlotID option) const { return options_.Contains(key, option); }
  // The slots of the options of `key`, in list order; empty when it has none.
  std::span<const SoupSlotID> Options(SoupSlotID key) const { return options_.List(key); }
  // What a constraint on every option of `key` stands for: its options in list order
  // without the neutral one, the first that is "False", "None", "Off" or the key's default
  // (and later options with the same slot).
  std::span<const SoupSlotID> OptionsButNeutral(SoupSlotID key) const {
    return optionsButNeutral_.List(key);
  }

 private:
  CBaseSoup& soup_;
  InternForSectionFn intern_;
  std::vector<SoupSlotID> features_;  // ascending
  SlotLists options_;
  SlotLists optionsButNeutral_;
};

}  // namespace PPDParser
