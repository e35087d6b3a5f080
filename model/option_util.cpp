/*
 * Answers flag and value-text queries against a key forest and its soup, both borrowed.
 */
#include "model/option_util.h"

#include "model/base_soup.h"
#include "model/forests.h"

COptionUtil::COptionUtil(CBaseSoup* soup, KeyOptionForest* forest)
    : valid_(soup && forest), forest_(valid_ ? forest : nullptr), soup_(valid_ ? soup : nullptr) {}

COptionUtil::~COptionUtil() = default;

bool COptionUtil::HasFlag(SoupSlotID listKey, SoupSlotID key, SoupSlotID flag) {
  if (!valid_ || key.IsNone() || flag.IsNone()) return false;
  // A flag on the listed option takes precedence; otherwise the query falls back to the key's own
  // parameters.
  if (!listKey.IsNone()) {
    COptData* listed = forest_->FindChild(listKey, key);
    if (listed && listed->HasParam(soup_, flag)) return true;
  }
  CKeyData* data = forest_->GetData(key);
  return data && data->HasParam(soup_, flag);
}

const char16_t* COptionUtil::GetOptionValue(SoupSlotID key, SoupSlotID option) {
  if (!valid_) return nullptr;
  const COptData* found = forest_->FindChild(key, option);
  // The lookup goes through the option's value slot, and its result is null when there is no value
  // text.
  return found ? soup_->GetString(found->valueSlot) : nullptr;
}
