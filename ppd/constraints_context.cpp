#include "ppd/constraints_context.h"

#include <algorithm>
#include <array>

#include "features/key_setting.h"
#include "settings/base_soup.h"
#include "settings/forests.h"
#include "settings/kv_cache.h"

namespace PPDParser {

ConstraintContext::ConstraintContext(CBaseSoup& soup, const KVCache& cache,
                                     const KeyOptionForest& keys, InternForSectionFn intern)
    : soup_(soup), intern_(intern), options_(SlotLists::OptionsOf(keys)) {
  const std::array<SoupSlotID, 3> neutralNames = {soup.GetPropertySlot(ZQ_PROP_FALSE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_NONE, true),
                                                  soup.GetPropertySlot(ZQ_PROP_OFF, true)};
  for (const auto& [key, entry] : cache) {
    if (entry.setting) features_.push_back(key);
  }
  // The options of each key without its neutral one, worked out once for every key.
  for (const auto& [key, node] : keys) {
    if (!node.children) continue;
    const CKeySetting* defaultSetting = cache.Get(key);
    const SoupSlotID defaultOption = defaultSetting ? defaultSetting->ValueId() : SoupSlotID();
    const auto isNeutral = [&](SoupSlotID option) {
      return !option.IsNone() &&
             (option == defaultOption ||
              std::find(neutralNames.begin(), neutralNames.end(), option) != neutralNames.end());
    };
    const std::span<const SoupSlotID> options = options_.List(key);
    const auto neutral = std::find_if(options.begin(), options.end(), isNeutral);
    optionsButNeutral_.StartList(key);
    for (auto option = options.begin(); option != options.end(); ++option) {
      if (option < neutral || *option != *neutral) optionsButNeutral_.Append(*option);
    }
  }
}

SoupSlotID ConstraintContext::InternToken(std::u16string_view token) const {
  return intern_ ? SoupSlotID(intern_(&soup_, token)) : SoupSlotID();
}

bool ConstraintContext::IsFeature(SoupSlotID key) const {
  return std::binary_search(features_.begin(), features_.end(), key);
}

}  // namespace PPDParser
