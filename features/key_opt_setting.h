// The setting of a pick-one feature: its value id is the slot of the chosen option keyword
// (-1 = none). It also turns the option record of a key into the key's options in the key
// forest, and emits the chosen option's invocation as feature code.
#pragma once

#include <cstddef>

#include "features/key_base_setting.h"

class CBaseSoup;

class CKeyOptSetting : public CKeyBaseSetting {
 public:
  CKeyOptSetting(SoupSlotID keyId, SoupSlotID optionId);
  ~CKeyOptSetting() override;

  // Key id and default option of an option record (kind 0); null for another or no record.
  static std::unique_ptr<CKeyOptSetting> Create(const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;

  // Loading settings makes one of these per option, hundreds per PPD, and frees them
  // together: their blocks come from a per-thread cache rather than from malloc each time.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;
  // The invocation text of the chosen option, owned by the context's soup; null without a
  // context, soup or choice, or when the forest lists no such option or no invocation.
  const char16_t* GetCodeTemplate(FeatureContext* context) const override;
  // The invocation as it stands (no feature block of its own): narrow in the context's code
  // page, wide as it is. 0 without an invocation or with a buffer too small for it.
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;
  // One option per distinct option name of the record, in record order, the first entry of
  // a name winning; entries without a name are dropped. A missing translation becomes the
  // name, a missing parameter string the invocation. 0 for no record or another kind.
  int CompileOptions(const uint8_t* record, OptionList* options) const override;
  // The record's value-statement ids, in order. 0 for no record or another kind.
  int CompileValueList(const uint8_t* record, SlotList* ids) const override;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;
};
