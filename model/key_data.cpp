/*
 * Member functions of the key record; its copies carry the slots but never the parsed parameter
 * map.
 */
#include "model/key_data.h"

CKeyData::CKeyData(SoupSlotID keySlot, SoupSlotID translationSlot, SoupSlotID paramsSlot,
                   int32_t reserved)
    : keySlot(keySlot),
      translationSlot(translationSlot),
      paramsSlot(paramsSlot),
      reserved(reserved) {}

// params is left empty, so the copy parses its own map on first HasParam.
CKeyData::CKeyData(const CKeyData& other)
    : keySlot(other.keySlot),
      translationSlot(other.translationSlot),
      paramsSlot(other.paramsSlot),
      reserved(other.reserved) {}

CKeyData& CKeyData::operator=(const CKeyData& other) {
  if (this != &other) {
    // The old map belongs to the old paramsSlot, so it is dropped rather than kept stale.
    params.reset();
    keySlot = other.keySlot;
    translationSlot = other.translationSlot;
    paramsSlot = other.paramsSlot;
    reserved = other.reserved;
  }
  return *this;
}

CKeyData::~CKeyData() = default;

bool CKeyData::HasParam(CBaseSoup* soup, SoupSlotID name) {
  // HasRecordParam is given the map pointer so that it can be filled on first use.
  return HasRecordParam(params, soup, paramsSlot, name);
}
