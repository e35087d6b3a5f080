/*
 * Numbers the (key, option) pairs of the key forest and records, per key, its options in list
 * order and again without the neutral one. The constructor walks the keys in ascending order and
 * appends to pairs_, factsOf_ and optionIds_ in step while filling the hash index. The lookups
 * afterwards only read these flat lists, reaching facts_ through factsOf_ by pair id.
 */
#include "compiler/constraints_context.h"

#include <algorithm>
#include <array>

#include "model/base_soup.h"
#include "model/forests.h"
#include "model/key_setting.h"
#include "model/kv_cache.h"

namespace PPDParser {

namespace {

// An option's own slot is the value of the setting it carries: what FindChild matches.
SoupSlotID OptionSlot(const COptData& option) {
  // A missing setting gives the none slot, so such an option shares its key's (key, -1) pair.
  return option.setting ? option.setting->ValueId() : SoupSlotID();
}

}  // namespace

ConstraintContext::ConstraintContext(CBaseSoup& soup, const KVCache& cache,
                                     const KeyOptionForest& keys, InternForSectionFn intern)
    : soup_(soup), cache_(cache), intern_(intern) {
  const std::array<SoupSlotID, 3> neutralNames = {soup.GetPropertySlot(ZQ_PROP_FALSE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_NONE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_OFF, true)};
  size_t optionCount = 0;
  // Each key with options yields at most its option count plus the (key, -1) pair, so this bounds
  // the pair count and the index is not regrown while filling.
  for (const auto& [key, node] : keys) optionCount += node.children ? node.children->size() + 1 : 0;
  ids_.Reserve(optionCount);
  std::vector<SoupSlotID> slots;
  std::vector<SoupSlotID> ascending;
  for (const auto& keyAndNode : keys) {
    // A plain variable: the lambdas below capture it, which clang refuses for a binding.
    const SoupSlotID key = keyAndNode.first;
    const auto& node = keyAndNode.second;
    if (!node.children) continue;
    slots.clear();
    for (const COptData& option : *node.children) slots.push_back(OptionSlot(option));
    ascending.assign(slots.begin(), slots.end());
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());

    // Keys come in ascending order, so the facts and the pairs stay sorted.
    const size_t factsIndex = facts_.size();
    facts_.emplace_back();
    const auto everyOption = static_cast<PairId>(pairs_.size());
    const auto addPair = [&](SoupSlotID option) {
      ids_.Insert({key, option}, static_cast<PairId>(pairs_.size()));
      pairs_.push_back({key, option});
    };
    // Added first, so its id is everyOption and comes before every option of the key; e.g. with
    // pairs_ already 10 long and options B, A, B, the ids are 10 for (key, -1), 11 for A and 12
    // for B.
    addPair(SoupSlotID());
    for (const SoupSlotID slot : ascending) {
      if (!slot.IsNone()) addPair(slot);
    }
    // Points every id just made at this key's facts, which EveryOption, Options and
    // OptionsButNeutral read.
    factsOf_.resize(pairs_.size(), static_cast<uint32_t>(factsIndex));
    // Every option of the key has its pair now; one without a slot is (key, -1).
    const auto idOf = [&](SoupSlotID slot) {
      return slot.IsNone() ? everyOption : *ids_.Find({key, slot});
    };

    const CKeySetting* defaultSetting = cache.Get(key);
    const SoupSlotID defaultOption = defaultSetting ? defaultSetting->ValueId() : SoupSlotID();
    const auto isNeutral = [&](SoupSlotID option) {
      return !option.IsNone() &&
             (option == defaultOption ||
              std::find(neutralNames.begin(), neutralNames.end(), option) != neutralNames.end());
    };
    // Stays slots.end() when no option is neutral, and then every option is kept below.
    const auto neutral = std::find_if(slots.begin(), slots.end(), isNeutral);

    const size_t options = optionIds_.size();
    for (const SoupSlotID slot : slots) optionIds_.push_back(idOf(slot));
    const size_t butNeutral = optionIds_.size();
    // The same ids again, without the neutral option's.
    for (size_t index = 0; index < slots.size(); ++index) {
      const auto slot = slots.begin() + static_cast<std::ptrdiff_t>(index);
      const PairId id = optionIds_[options + index];
      // Before the neutral position every option is kept; from it on, options sharing its slot are
      // dropped. With no neutral option, slot < neutral always holds, so *neutral is never read.
      // For example, slots A, Off, B, Off keep A and B.
      if (slot < neutral || *slot != *neutral) optionIds_.push_back(id);
    }
    KeyFacts& facts = facts_[factsIndex];
    facts.everyOption = everyOption;
    facts.options = options;
    facts.butNeutral = butNeutral;
    facts.optionsEnd = optionIds_.size();
  }
}

SoupSlotID ConstraintContext::InternToken(std::u16string_view token) const {
  // Without an interning function every token yields the none slot.
  return intern_ ? SoupSlotID(intern_(&soup_, token)) : SoupSlotID();
}

bool ConstraintContext::IsFeature(SoupSlotID key) const { return cache_.Get(key) != nullptr; }

std::optional<ConstraintContext::PairId> ConstraintContext::Find(const SoupSlotPair& pair) const {
  // Any slot that names no string is the absent option.
  return ids_.Find({pair.first, pair.second.IsNone() ? SoupSlotID() : pair.second});
}

std::optional<ConstraintContext::PairId> ConstraintContext::FindOption(PairId id,
                                                                       SoupSlotID option) const {
  return ids_.Find({pairs_[id].first, option});
}

std::span<const ConstraintContext::PairId> ConstraintContext::Options(PairId id) const {
  const KeyFacts& facts = facts_[factsOf_[id]];
  return std::span<const PairId>(optionIds_)
      .subspan(facts.options, facts.butNeutral - facts.options);
}

size_t ConstraintContext::OptionCount(PairId id) const {
  const KeyFacts& facts = facts_[factsOf_[id]];
  return facts.butNeutral - facts.options;
}

std::span<const ConstraintContext::PairId> ConstraintContext::OptionsButNeutral(PairId id) const {
  const KeyFacts& facts = facts_[factsOf_[id]];
  return std::span<const PairId>(optionIds_)
      .subspan(facts.butNeutral, facts.optionsEnd - facts.butNeutral);
}

}  // namespace PPDParser
