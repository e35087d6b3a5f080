#include "ppd/constraints_context.h"

#include <algorithm>

#include "features/key_setting.h"
#include "settings/base_soup.h"
#include "settings/forests.h"
#include "settings/kv_cache.h"

namespace PPDParser {

namespace {

// An option's own slot is the value of the setting it carries.
SoupSlotID OptionSlot(const COptData& option) {
  return option.setting ? option.setting->ValueId() : SoupSlotID();
}

}  // namespace

ConstraintContext::ConstraintContext(CBaseSoup& soup, const KVCache& cache,
                                     const KeyOptionForest& keys, InternForSectionFn intern)
    : soup_(soup),
      cache_(cache),
      keys_(keys),
      intern_(intern),
      neutralNames_{soup.GetPropertySlot(ZQ_PROP_FALSE, true),
                    soup.GetPropertySlot(ZQ_PROP_NONE, true),
                    soup.GetPropertySlot(ZQ_PROP_OFF, true)} {}

SoupSlotID ConstraintContext::InternToken(std::u16string_view token) const {
  return intern_ ? SoupSlotID(intern_(&soup_, token)) : SoupSlotID();
}

bool ConstraintContext::IsFeature(SoupSlotID key) const { return cache_.Get(key) != nullptr; }

bool ConstraintContext::HasOptionList(SoupSlotID key) const {
  return keys_.GetChildren(key) != nullptr;
}

size_t ConstraintContext::OptionCount(SoupSlotID key) const {
  const auto* options = keys_.GetChildren(key);
  return options ? options->size() : 0;
}

bool ConstraintContext::HasOption(SoupSlotID key, SoupSlotID option) const {
  return keys_.FindChild(key, option) != nullptr;
}

std::vector<SoupSlotID> ConstraintContext::Options(SoupSlotID key) const {
  std::vector<SoupSlotID> slots;
  if (const auto* options = keys_.GetChildren(key)) {
    slots.reserve(options->size());
    for (const COptData& option : *options) slots.push_back(OptionSlot(option));
  }
  return slots;
}

std::vector<SoupSlotID> ConstraintContext::OptionsButNeutral(SoupSlotID key) const {
  const CKeySetting* defaultSetting = cache_.Get(key);
  const SoupSlotID defaultOption = defaultSetting ? defaultSetting->ValueId() : SoupSlotID();
  std::vector<SoupSlotID> slots = Options(key);
  const auto neutral = std::find_if(slots.begin(), slots.end(), [&](SoupSlotID option) {
    return IsNeutralName(option) || (!defaultOption.IsNone() && option == defaultOption);
  });
  if (neutral != slots.end()) {
    const SoupSlotID left = *neutral;
    slots.erase(std::remove(neutral, slots.end(), left), slots.end());
  }
  return slots;
}

bool ConstraintContext::IsNeutralName(SoupSlotID option) const {
  return !option.IsNone() &&
         std::find(neutralNames_.begin(), neutralNames_.end(), option) != neutralNames_.end();
}

}  // namespace PPDParser
