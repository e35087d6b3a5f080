// The record of one key of a compiled PPD: its keyword, translation and parameter string,
// all as soup slots.
#pragma once

#include <cstdint>
#include <memory>

#include "model/param_string.h"
#include "model/soup_slot_id.h"

class CBaseSoup;

class CKeyData {
 public:
  CKeyData() = default;
  CKeyData(SoupSlotID keySlot, SoupSlotID translationSlot, SoupSlotID paramsSlot,
           int32_t reserved = 0);
  // Copies the slots; the parameter map is rebuilt by the copy when needed.
  CKeyData(const CKeyData& other);
  CKeyData& operator=(const CKeyData& other);
  // Moves keep the parameter map.
  CKeyData(CKeyData&& other) noexcept = default;
  CKeyData& operator=(CKeyData&& other) noexcept = default;
  virtual ~CKeyData();

  // Whether the key's parameter string lists `name`; the string is parsed on first use.
  bool HasParam(CBaseSoup* soup, SoupSlotID name);

  std::unique_ptr<ParamMap> params;  // none until first needed
  SoupSlotID keySlot;
  SoupSlotID translationSlot;  // the keyword's slot when the key has no translation
  SoupSlotID paramsSlot;       // -1: no parameter string
  int32_t reserved = 0;
};
