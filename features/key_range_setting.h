// Numeric range features (margins, spine width, scale, copies): a value with limits, kept in
// an internal unit (points for lengths) and shown and parsed in the feature's own unit.
// CKeyScaleRange emits the scale as a fraction; CKeyCopiesRange emits a NumCopies non-PPD
// feature block taken from the "*num copies" setting of the job.
#pragma once

#include <optional>
#include <string>

#include "features/key_base_setting.h"

class CBaseSoup;

// Rows of the unit table.
enum RangeUnit : int32_t {
  kUnitNone = 0,
  kUnitInches = 1,
  kUnitMillimetres = 2,
  kUnitPoints = 3,
  kUnitDecipoints = 4,
  kUnitCentipoints = 5,
};

class CKeyRangeSetting : public CKeyBaseSetting {
 public:
  // Limits and value in internal units. With `noLimits` values are never clamped.
  CKeyRangeSetting(SoupSlotID keyId, SoupSlotID templateId, int32_t unitIndex, double value,
                   double minimum, double maximum, bool noLimits = false);
  ~CKeyRangeSetting() override;

  // From a range record (kinds 1 and 2): template, limits and default (unclamped) in the
  // unit of the key, converted to internal units. Null for another or no record, or no soup.
  static std::unique_ptr<CKeyRangeSetting> Create(CBaseSoup* soup, const uint8_t* record);
  // The unit of a feature key: "*num copies" and "*ZQScale" have none, "*ZQBookMargin" and
  // "*ZQBookSpine" are in millimetres, every other key in points.
  static int32_t UnitOfKey(CBaseSoup* soup, SoupSlotID key);
  static double UnitFactor(int32_t unitIndex);

  std::unique_ptr<CKeySetting> Clone() const override;
  using CKeySetting::operator==;
  using CKeySetting::operator!=;
  // Same class, key and value id; values equal to 0.001 internal unit; limits, unit and
  // no-limits flag exactly equal.
  bool IsEqual(const CKeySetting* other) const override;
  // The value in internal units as a little-endian double: 8 bytes.
  uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const override;
  // Takes the value from 8 bytes, unclamped: 8, or 0 for a null or shorter buffer.
  uint32_t SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) override;
  // Key keyword and the value in the feature's unit: "%f" with a fractional part, a whole
  // number without. 0 without soup or key text, or for a value that is no finite number.
  uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const override;
  // Parses a number ("." as decimal point; not a number reads 0) in the feature's unit and
  // clamps it to the limits. 0 without soup or text.
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  const char16_t* GetCodeTemplate(FeatureContext* context) const override;
  // The feature block naming the value, its code the template with the value for "<key>";
  // nothing when the value sits at its minimum and the key carries "NoMin".
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;
  int CompileOptions(const uint8_t* record, OptionList* options) const override;
  // Slots 20 and 21.
  virtual bool operator==(const CKeyRangeSetting* other) const;
  virtual bool operator!=(const CKeyRangeSetting* other) const;

  double Value() const { return value_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  int32_t UnitIndex() const { return unitIndex_; }
  SoupSlotID TemplateId() const { return templateId_; }
  bool NoLimits() const { return noLimits_ != 0; }

 protected:
  double Factor() const { return UnitFactor(unitIndex_); }
  // The value part of the text pair, or none.
  std::optional<std::u16string> ValueText() const;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;

  SoupSlotID templateId_;
  int32_t unitIndex_;
  int32_t noLimits_;
  double value_;
  double minimum_;
  double maximum_;
};

// "*ZQScale": the block names the percentage, the code carries the fraction (100 -> 1.00).
class CKeyScaleRange : public CKeyRangeSetting {
 public:
  explicit CKeyScaleRange(const CKeyRangeSetting& range);
  ~CKeyScaleRange() override;
  static std::unique_ptr<CKeyScaleRange> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  // Nothing without a template.
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;
};

// "*ZQ_NUMCOPIES": emits
//   "%%BeginNonPPDFeature: NumCopies " count CR LF "%%EndNonPPDFeature" CR LF
// with the count of the job's "*num copies" setting. The size query answers 81.
class CKeyCopiesRange : public CKeyRangeSetting {
 public:
  explicit CKeyCopiesRange(const CKeyRangeSetting& range);
  ~CKeyCopiesRange() override;
  static std::unique_ptr<CKeyCopiesRange> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;
};
