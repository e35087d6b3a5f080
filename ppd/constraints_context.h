// What constraint compilation consults about the features a PPD really defines: the
// driver's soup, its default settings and its key forest, and the option names that mean
// "no choice".
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "ppd/record_writer.h"
#include "settings/forests_fwd.h"
#include "settings/soup_slot_id.h"

class CBaseSoup;
class KVCache;

namespace PPDParser {

class ConstraintContext {
 public:
  // Resolves the slots of "False", "None" and "Off" in `soup`, interning them when absent.
  // Statement tokens are interned with `intern`, the interning of the sections.
  ConstraintContext(CBaseSoup& soup, const KVCache& cache, const KeyOptionForest& keys,
                    InternForSectionFn intern);

  // The slot of a token as sections store it; negative when it has none.
  SoupSlotID InternToken(std::u16string_view token) const;

  // Whether the driver has a default setting for `key`, that is, whether the PPD defines it.
  bool IsFeature(SoupSlotID key) const;
  // Whether `key` has a list of options in the key forest.
  bool HasOptionList(SoupSlotID key) const;
  size_t OptionCount(SoupSlotID key) const;
  // Whether `key` has the option `option`.
  bool HasOption(SoupSlotID key, SoupSlotID option) const;
  // The slots of the options of `key`, in list order; empty when it has none.
  std::vector<SoupSlotID> Options(SoupSlotID key) const;
  // What a constraint on every option of `key` stands for: its options in list order
  // without the neutral one, the first that is "False", "None", "Off" or the key's default
  // (and later options with the same slot).
  std::vector<SoupSlotID> OptionsButNeutral(SoupSlotID key) const;

 private:
  bool IsNeutralName(SoupSlotID option) const;

  CBaseSoup& soup_;
  const KVCache& cache_;
  const KeyOptionForest& keys_;
  InternForSectionFn intern_;
  std::array<SoupSlotID, 3> neutralNames_;
};

}  // namespace PPDParser
