/*
 * Builds, once, sorted tables that constraint compilation queries by binary search. facts_ holds
 * one entry per key, merging the features and the keys that have option lists in ascending key
 * order. pairs_ holds, for each key with options, its every-option pair followed by its distinct
 * named options, so a PairId indexes pairs_ and factsOf_ leads from it back to the key's entry.
 * optionIds_ holds two runs per key, its options in list order and the same without the neutral
 * one, and these runs are what Options and OptionsButNeutral return as spans.
 */
#include "ppd/constraints_context.h"

#include <algorithm>
#include <array>

#include "features/key_setting.h"
#include "settings/base_soup.h"
#include "settings/forests.h"
#include "settings/kv_cache.h"

namespace PPDParser {

namespace {

// An option's own slot is the value of the setting it carries: what FindChild matches.
SoupSlotID OptionSlot(const COptData& option) {
  // An option without a setting yields the none slot, which idOf below maps to the key's
  // every-option pair.
  return option.setting ? option.setting->ValueId() : SoupSlotID();
}

}  // namespace

ConstraintContext::ConstraintContext(CBaseSoup& soup, const KVCache& cache,
                                     const KeyOptionForest& keys, InternForSectionFn intern)
    : soup_(soup), intern_(intern) {
  const std::array<SoupSlotID, 3> neutralNames = {soup.GetPropertySlot(ZQ_PROP_FALSE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_NONE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_OFF, true)};
  // The features, then the keys with options that are not features, merged into one
  // ascending list: both the cache and the forest iterate in ascending key order.
  for (const auto& [key, entry] : cache) {
    // Cache keys arrive ascending, so this feature prefix is sorted, which the binary_search below
    // needs.
    if (entry.setting) facts_.push_back({.key = key, .isFeature = true});
  }
  const auto byKey = [](const KeyFacts& a, const KeyFacts& b) { return a.key < b.key; };
  const auto features = static_cast<std::ptrdiff_t>(facts_.size());
  for (const auto& [key, node] : keys) {
    if (node.children && !std::binary_search(facts_.begin(), facts_.begin() + features,
                                             KeyFacts{.key = key}, byKey)) {
      facts_.push_back({.key = key});
    }
  }
  // Merging the sorted feature prefix with the ascending non-feature keys keeps facts_ sorted, as
  // Facts relies on.
  std::inplace_merge(facts_.begin(), facts_.begin() + features, facts_.end(), byKey);

  std::vector<SoupSlotID> slots;
  std::vector<SoupSlotID> ascending;
  for (const auto& [key, node] : keys) {
    if (!node.children) continue;
    slots.clear();
    for (const COptData& option : *node.children) slots.push_back(OptionSlot(option));
    ascending.assign(slots.begin(), slots.end());
    // The sorted copy without repeats becomes the key's named pairs, so options that repeat a slot
    // share one pair id.
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());

    // Keys come in ascending order, so the pairs stay sorted.
    const auto factsIndex = static_cast<size_t>(Facts(key) - facts_.data());
    // The (key, none) pair sorts before the key's named pairs, so idOf's lower_bound maps a none
    // slot to it.
    const auto everyOption = static_cast<PairId>(pairs_.size());
    pairs_.push_back({key, SoupSlotID()});
    for (const SoupSlotID slot : ascending) {
      if (!slot.IsNone()) pairs_.push_back({key, slot});
    }
    const auto pairsEnd = static_cast<PairId>(pairs_.size());
    // Each new pair id points back to this key's facts entry, which OptionCount and
    // OptionsButNeutral read.
    factsOf_.resize(pairs_.size(), static_cast<uint32_t>(factsIndex));
    const auto idOf = [&](SoupSlotID slot) {
      const auto at =
          std::lower_bound(pairs_.begin() + everyOption, pairs_.end(), SoupSlotPair{key, slot});
      return static_cast<PairId>(at - pairs_.begin());
    };

    const CKeySetting* defaultSetting = cache.Get(key);
    const SoupSlotID defaultOption = defaultSetting ? defaultSetting->ValueId() : SoupSlotID();
    const auto isNeutral = [&](SoupSlotID option) {
      return !option.IsNone() &&
             (option == defaultOption ||
              std::find(neutralNames.begin(), neutralNames.end(), option) != neutralNames.end());
    };
    // This is the first option that is the key's default or False, None or Off, and slots.end()
    // when there is none.
    const auto neutral = std::find_if(slots.begin(), slots.end(), isNeutral);

    const size_t options = optionIds_.size();
    for (const SoupSlotID slot : slots) optionIds_.push_back(idOf(slot));
    const size_t butNeutral = optionIds_.size();
    // Drops every option whose slot equals the neutral one; with no neutral option, slot < neutral
    // always holds and *neutral is never read. Example: options A, Off, B give the runs A, Off, B
    // and A, B.
    for (auto slot = slots.begin(); slot != slots.end(); ++slot) {
      if (slot < neutral || *slot != *neutral) optionIds_.push_back(idOf(*slot));
    }
    KeyFacts& facts = facts_[factsIndex];
    facts.hasOptions = true;
    facts.everyOption = everyOption;
    facts.pairsEnd = pairsEnd;
    facts.options = options;
    facts.butNeutral = butNeutral;
    facts.optionsEnd = optionIds_.size();
  }
}

const ConstraintContext::KeyFacts* ConstraintContext::Facts(SoupSlotID key) const {
  const auto at =
      std::lower_bound(facts_.begin(), facts_.end(), key,
                       [](const KeyFacts& facts, SoupSlotID k) { return facts.key < k; });
  return at != facts_.end() && at->key == key ? &*at : nullptr;
}

SoupSlotID ConstraintContext::InternToken(std::u16string_view token) const {
  // Without an interning function every token gets the none slot.
  return intern_ ? SoupSlotID(intern_(&soup_, token)) : SoupSlotID();
}

bool ConstraintContext::IsFeature(SoupSlotID key) const {
  const KeyFacts* facts = Facts(key);
  return facts && facts->isFeature;
}

std::optional<ConstraintContext::PairId> ConstraintContext::Find(const SoupSlotPair& pair) const {
  const KeyFacts* facts = Facts(pair.first);
  if (!facts || !facts->hasOptions) return std::nullopt;
  // A none option asks for the key's every-option pair; named options are searched only within
  // this key's pair range.
  if (pair.second.IsNone()) return facts->everyOption;
  const auto first = pairs_.begin() + facts->everyOption + 1;
  const auto last = pairs_.begin() + facts->pairsEnd;
  const auto at = std::lower_bound(first, last, pair);
  if (at == last || *at != pair) return std::nullopt;
  return static_cast<PairId>(at - pairs_.begin());
}

std::span<const ConstraintContext::PairId> ConstraintContext::Options(SoupSlotID key) const {
  const KeyFacts* facts = Facts(key);
  if (!facts || !facts->hasOptions) return {};
  return std::span<const PairId>(optionIds_)
      .subspan(facts->options, facts->butNeutral - facts->options);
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
