/*
 * Member functions of the option record, built on CKeyProxy, which owns the option's setting whose
 * value id identifies the option.
 */
#include "model/opt_data.h"

#include "model/key_setting.h"

COptData::COptData(const CKeySetting* optionSetting, SoupSlotID translationSlot,
                   SoupSlotID valueSlot, SoupSlotID paramsSlot)
    : CKeyProxy(optionSetting ? optionSetting->Clone() : nullptr),
      translationSlot(translationSlot),
      valueSlot(valueSlot),
      paramsSlot(paramsSlot) {}

// The base copy clones the setting; params stays empty and is parsed again on first use.
COptData::COptData(const COptData& other)
    : CKeyProxy(other),
      translationSlot(other.translationSlot),
      valueSlot(other.valueSlot),
      paramsSlot(other.paramsSlot),
      reserved(other.reserved) {}

COptData& COptData::operator=(const COptData& other) {
  if (this != &other) {
    CKeyProxy::operator=(other);
    // The old map describes the previous paramsSlot, so it is dropped.
    params.reset();
    translationSlot = other.translationSlot;
    valueSlot = other.valueSlot;
    paramsSlot = other.paramsSlot;
    reserved = other.reserved;
  }
  return *this;
}

COptData::COptData(COptData&& other) noexcept = default;

COptData& COptData::operator=(COptData&& other) noexcept = default;

COptData::~COptData() = default;

bool COptData::Matches(SoupSlotID slot) const {
  // Without a setting, the default SoupSlotID is what gets compared against slot.
  return (setting ? setting->ValueId() : SoupSlotID()) == slot;
}

// KeyForest::FindChild uses this negation when it searches a key's options.
bool COptData::Differs(SoupSlotID slot) const { return !Matches(slot); }

bool COptData::HasParam(CBaseSoup* soup, SoupSlotID name) {
  return HasRecordParam(params, soup, paramsSlot, name);
}
