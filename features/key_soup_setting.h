// The setting of a string-soup entry: no value of its own; its binary form is a fixed-size
// area carrying the whole soup handed to the binary operations, so stored settings keep
// the strings their compact forms refer to. It takes no part in text or PostScript.
#pragma once

#include "features/key_base_setting.h"

class CBaseSoup;

class CKeySoupSetting : public CKeyBaseSetting {
 public:
  // `reservedSize` is the area's size in UTF-16 units (twice as many bytes).
  CKeySoupSetting(SoupSlotID keyId, int32_t reservedSize);
  ~CKeySoupSetting() override;

  // From a soup record (kind 4). Null for another or no record.
  static std::unique_ptr<CKeySoupSetting> Create(const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  using CKeySetting::operator==;
  using CKeySetting::operator!=;
  bool IsEqual(const CKeySetting* other) const override;
  // With a buffer holding the area: zeroes the whole buffer and lets the soup (when given)
  // save its block at the start. Returns the area size in bytes in every case.
  uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const override;
  // With a buffer holding the area and a soup: the soup's content is replaced from the
  // block in the area. Returns the area size in bytes in every case.
  uint32_t SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) override;
  // No text: 0 for both.
  uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const override;
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  int CompileOptions(const uint8_t* record, OptionList* options) const override;
  // Slots 20 and 21.
  virtual bool operator==(const CKeySoupSetting* other) const;
  virtual bool operator!=(const CKeySoupSetting* other) const;

  int32_t ReservedSize() const { return reservedSize_; }

 private:
  uint32_t AreaSize() const { return static_cast<uint32_t>(reservedSize_) * 2; }

  int32_t reservedSize_;
};
