// What constraint compilation consults about the features a PPD really defines: the
// driver's soup, its default settings and its key forest, and the option names that mean
// "no choice".
//
// The (key, option) pairs that constraints can name are numbered once per compile, so that
// normalising thousands of constraints works on small integers: sorting them is a counting
// sort, and what a pair stands for is read from flat lists instead of the key forest's map
// and option records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/constraints_pair_index.h"
#include "compiler/record_writer.h"
#include "model/forests_fwd.h"
#include "model/soup_slot_id.h"

class CBaseSoup;
class KVCache;

namespace PPDParser {

class ConstraintContext {
 public:
  // The number of a (key, option) pair; see Pair.
  using PairId = uint32_t;

  // Resolves the slots of "False", "None" and "Off" in `soup`, interning them when absent.
  // Statement tokens are interned with `intern`, the interning of the sections. The
  // options of `keys` (and the defaults in `cache` that make an option neutral) are taken
  // as they are now, so both are complete before the context is made; later changes to
  // them are not seen.
  ConstraintContext(CBaseSoup& soup, const KVCache& cache, const KeyOptionForest& keys,
                    InternForSectionFn intern);

  // The slot of a token as sections store it; negative when it has none.
  SoupSlotID InternToken(std::u16string_view token) const;

  // Whether the driver has a default setting for `key`, that is, whether the PPD defines it.
  bool IsFeature(SoupSlotID key) const;

  // The numbered pairs: for each key that has a list of options in the key forest, in
  // ascending key order, first (key, -1), which stands for every option of the key, then
  // the key's options in ascending slot order without repeats (an option without a setting
  // has slot -1 and is the first pair). Ids therefore order as their pairs do.
  size_t PairCount() const { return pairs_.size(); }
  const SoupSlotPair& Pair(PairId id) const { return pairs_[id]; }
  // The id of `pair`; none when its key has no option list or not this option.
  std::optional<PairId> Find(const SoupSlotPair& pair) const;
  // The id of the pair of the key of `id` with `option`; none when the key has not this
  // option.
  std::optional<PairId> FindOption(PairId id, SoupSlotID option) const;

  // The id of (key, -1) of the key of `id`.
  PairId EveryOption(PairId id) const { return facts_[factsOf_[id]].everyOption; }
  bool IsEveryOption(PairId id) const { return EveryOption(id) == id; }
  // The options of the key of `id` in list order (repeats included).
  std::span<const PairId> Options(PairId id) const;
  // The number of options in the list of the key of `id`, repeats counted.
  size_t OptionCount(PairId id) const;
  // What a constraint on every option of the key of `id` stands for: its options in list
  // order without the neutral one, the first that is "False", "None", "Off" or the key's
  // default (and later options with the same slot).
  std::span<const PairId> OptionsButNeutral(PairId id) const;

 private:
  // A key with an option list: its first pair is everyOption, its options are
  // optionIds_[options, butNeutral) and without the neutral one
  // optionIds_[butNeutral, optionsEnd).
  struct KeyFacts {
    PairId everyOption = 0;
    size_t options = 0;
    size_t butNeutral = 0;
    size_t optionsEnd = 0;
  };

  CBaseSoup& soup_;
  const KVCache& cache_;
  InternForSectionFn intern_;
  std::vector<KeyFacts> facts_;      // ascending key
  std::vector<SoupSlotPair> pairs_;  // ascending: an id is an index
  std::vector<uint32_t> factsOf_;    // per id, the facts of its key
  std::vector<PairId> optionIds_;
  SlotPairIndex ids_;  // the id of each pair
};

}  // namespace PPDParser
