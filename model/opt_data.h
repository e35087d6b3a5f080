// The record of one option of a key: a setting of the key valued at this option (so the
// option's own slot is that setting's value id), and the option's translation, value text
// (for a PPD option its invocation code) and parameter string as soup slots.
#pragma once

#include <cstdint>
#include <memory>

#include "model/key_proxy.h"
#include "model/param_string.h"
#include "model/soup_slot_id.h"

class CBaseSoup;
class CKeySetting;

class COptData : public CKeyProxy {
 public:
  // Stores a clone of `optionSetting` (none when null).
  COptData(const CKeySetting* optionSetting, SoupSlotID translationSlot, SoupSlotID valueSlot,
           SoupSlotID paramsSlot);
  // Copies clone the setting and copy the slots; the parameter map is rebuilt when needed.
  COptData(const COptData& other);
  COptData& operator=(const COptData& other);
  COptData(COptData&& other) noexcept;
  COptData& operator=(COptData&& other) noexcept;
  ~COptData() override;

  // Whether this is option `slot`: the value id of the setting (-1 without one) equals it.
  virtual bool Matches(SoupSlotID slot) const;
  virtual bool Differs(SoupSlotID slot) const;

  // Whether the option's parameter string lists `name`; the string is parsed on first use.
  bool HasParam(CBaseSoup* soup, SoupSlotID name);

  std::unique_ptr<ParamMap> params;  // none until first needed
  SoupSlotID translationSlot;
  SoupSlotID valueSlot;
  SoupSlotID paramsSlot;
  int32_t reserved = 0;
};
