/*
 * Implements numeric range settings whose value and limits are stored in an internal unit and
 * converted through a unit table for display, parsing and feature code. Create reads the three
 * doubles of an integer or float range record and rejects non-finite ones. It then picks the key's
 * unit with UnitOfKey and multiplies by that unit's factor. Text, binary and equality all work on
 * the internal value, and feature code first renders ValueText and then fills the template. The
 * scale subclass feeds the template a fraction of the percentage, while the copies subclass
 * formats the count held by the job's num-copies setting in the context cache.
 */
#include "features/key_range_setting.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "common/little_endian.h"
#include "common/number_text.h"
#include "common/str_format.h"
#include "features/feature_code.h"
#include "features/feature_context.h"
#include "features/key_flags.h"
#include "features/output_text.h"
#include "model/kv_cache.h"
#include "model/record_layout.h"
#include "model/soup_text.h"
#include "model/text_pair.h"

namespace {

// The least a range record must cover: everything up to the end of the 8-byte default double.
constexpr size_t kFieldsEnd = PPDParser::kRangeDefaultOffset + 8;

struct UnitRow {
  double factor;  // feature unit to internal unit
  int decimals;   // of the scale output
};

constexpr std::array<UnitRow, 6> kUnits = {{
    {1.0, 0},
    {72.0, 3},
    {72.0 / 25.4, 1},
    {1.0, 2},
    {0.1, 0},
    {0.01, 0},
}};

// An index outside the table, such as -1 or 6, uses the points row, whose factor is 1.
const UnitRow& UnitAt(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < kUnits.size() ? kUnits[index]
                                                                  : kUnits[kUnitPoints];
}

// The longest number text a range shows.
constexpr size_t kMaxNumberLength = 63;

// Rounds half up to three decimals, so 1.2344 becomes 1.234 and 1.2346 becomes 1.235. Equality
// compares values after this rounding.
double RoundToThousandth(double value) { return std::floor(value * 1000 + 0.5) / 1000; }

// Copies each byte into one char16_t, which maps correctly only for ASCII text such as formatted
// numbers.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

CKeyRangeSetting::CKeyRangeSetting(SoupSlotID keyId, SoupSlotID templateId, int32_t unitIndex,
                                   double value, double minimum, double maximum, bool noLimits)
    : CKeyBaseSetting(keyId, SoupSlotID()),
      templateId_(templateId),
      unitIndex_(unitIndex),
      noLimits_(noLimits ? 1 : 0),
      value_(value),
      minimum_(minimum),
      maximum_(maximum) {}

CKeyRangeSetting::~CKeyRangeSetting() = default;

int32_t CKeyRangeSetting::UnitOfKey(CBaseSoup* soup, SoupSlotID key) {
  static constexpr std::array<std::pair<int32_t, int32_t>, 4> kKeyUnits = {{
      {ZQ_PROP_JPNUMCOPIES, kUnitNone},
      {ZQ_PROP_BOOKLET_MARGIN, kUnitMillimetres},
      {ZQ_LOCAL_PROP_SPINE, kUnitMillimetres},
      {ZQ_LOCAL_PROP_SCALE, kUnitNone},
  }};
  // Compares the key with each listed property slot in order. Without a soup, or for any key not
  // listed, points are used.
  if (soup) {
    for (const auto& [property, unit] : kKeyUnits) {
      if (soup->GetPropertySlot(property, true) == key) return unit;
    }
  }
  return kUnitPoints;
}

double CKeyRangeSetting::UnitFactor(int32_t unitIndex) { return UnitAt(unitIndex).factor; }

std::unique_ptr<CKeyRangeSetting> CKeyRangeSetting::Create(CBaseSoup* soup, const uint8_t* record) {
  if (!soup || !record) return nullptr;
  if (!IsRecordOf(record, kIntegerRangeRecord, kFieldsEnd) &&
      !IsRecordOf(record, kFloatRangeRecord, kFieldsEnd)) {
    return nullptr;
  }
  // A record compiled from a PPD holds finite numbers only; anything else is damage, and a
  // NaN would make the setting unequal to its own copy.
  const double value = RecordDouble(record, PPDParser::kRangeDefaultOffset);
  const double minimum = RecordDouble(record, PPDParser::kRangeMinimumOffset);
  const double maximum = RecordDouble(record, PPDParser::kRangeMaximumOffset);
  if (!std::isfinite(value) || !std::isfinite(minimum) || !std::isfinite(maximum)) return nullptr;
  const SoupSlotID key = RecordKey(record);
  // The record's default and limits are in the key's unit, and multiplying by the factor converts
  // them. For example, a 5 mm booklet margin is stored as about 14.17.
  const int32_t unit = UnitOfKey(soup, key);
  const double factor = UnitFactor(unit);
  return std::make_unique<CKeyRangeSetting>(
      key, RecordSlot(record, PPDParser::kRangeTemplateOffset), unit, value * factor,
      minimum * factor, maximum * factor);
}

std::unique_ptr<CKeySetting> CKeyRangeSetting::Clone() const {
  return std::make_unique<CKeyRangeSetting>(*this);
}

bool CKeyRangeSetting::IsEqual(const CKeySetting* other) const {
  const auto* range = dynamic_cast<const CKeyRangeSetting*>(other);
  // The base check requires identical dynamic types, so a scale or copies range never equals a
  // plain range with the same numbers.
  return range && CKeySetting::IsEqual(other) &&
         RoundToThousandth(value_) == RoundToThousandth(range->value_) &&
         minimum_ == range->minimum_ && maximum_ == range->maximum_ &&
         noLimits_ == range->noLimits_ && unitIndex_ == range->unitIndex_;
}

bool CKeyRangeSetting::operator==(const CKeyRangeSetting* other) const { return IsEqual(other); }

bool CKeyRangeSetting::operator!=(const CKeyRangeSetting* other) const { return !IsEqual(other); }

uint32_t CKeyRangeSetting::GetBinary(CBaseSoup*, uint8_t* buffer, uint32_t size) const {
  if (buffer && size >= 8) {
    // Stores the low 32-bit half and then the high half, each little-endian, which gives the
    // little-endian double layout on any host.
    const auto bits = std::bit_cast<uint64_t>(value_);
    StoreLE32(buffer, static_cast<uint32_t>(bits));
    StoreLE32(buffer + 4, static_cast<uint32_t>(bits >> 32));
  }
  // Returns 8 even for a null or short buffer, so callers can ask for the size first.
  return 8;
}

uint32_t CKeyRangeSetting::SetBinary(CBaseSoup*, const uint8_t* buffer, uint32_t size) {
  if (!buffer || size < 8) return 0;
  const double value = std::bit_cast<double>(static_cast<uint64_t>(LoadLE32(buffer)) |
                                             (static_cast<uint64_t>(LoadLE32(buffer + 4)) << 32));
  // A non-finite value is refused and the previous value is kept.
  if (!std::isfinite(value)) return 0;
  value_ = value;
  return 8;
}

std::optional<std::u16string> CKeyRangeSetting::ValueText() const {
  // Converts back to the feature's unit. modf then picks the format: 12.5 becomes "12.500000" and
  // 10.0 becomes "10". The result is none when FormatFixed yields none.
  const double shown = value_ / Factor();
  double whole = 0;
  const bool fractional = std::modf(shown, &whole) != 0;
  const std::optional<std::string> number =
      FormatFixed(shown, fractional ? 6 : 0, kMaxNumberLength);
  if (!number) return std::nullopt;
  return Widen(*number);
}

uint32_t CKeyRangeSetting::GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const {
  if (!soup) return 0;
  const std::optional<std::u16string> number = ValueText();
  if (!number) return 0;
  return WriteTextPair(SoupText(soup, keyId_), *number, buffer, size);
}

int CKeyRangeSetting::SetFromText(CBaseSoup* soup, KeyOptionForest*, const char16_t*,
                                  const char16_t* value) {
  if (!soup || !value) return 0;
  // Converts the parsed number to internal units before clamping, so it is compared with the
  // limits in the same unit. Example: with limits of 0 to 100 mm, an input of 150 is stored as the
  // 100 mm maximum.
  double next = ParseDecimal(value) * Factor();
  if (!noLimits_) {
    if (next < minimum_) {
      next = minimum_;
    } else if (next > maximum_) {
      next = maximum_;
    }
  }
  value_ = next;
  return 1;
}

const char16_t* CKeyRangeSetting::GetCodeTemplate(FeatureContext* context) const {
  if (!context || !context->soup || templateId_.IsNone()) return nullptr;
  return context->soup->GetString(templateId_);
}

template <typename Char>
uint32_t CKeyRangeSetting::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  if (!context || !context->soup) return 0;
  CBaseSoup* soup = context->soup;
  const std::u16string_view key = SoupText(soup, keyId_);
  if (key.empty()) return 0;

  // With noLimits the floor is DBL_MIN, the smallest positive normal double, so any value of zero
  // or below counts as at the minimum. Otherwise the minimum is compared in the feature unit.
  // Example: minimum 0 and value 0 make !(0 < 0) true, which suppresses the block only when NoMin
  // is set.
  const double lowest = noLimits_ ? DBL_MIN : minimum_ / Factor();
  if (!(lowest < value_ / Factor()) &&
      KeyHasFlag(context, keyId_, ZQ_PROP_NOMIN, FlagPlace::kPPXFlagsOrOwn)) {
    return 0;
  }

  const std::optional<std::u16string> valueText = ValueText();
  if (!valueText) return 0;
  const char16_t* templ = GetCodeTemplate(context);
  const auto keyOut = OutputTextAs<Char>(key, context->codePage);
  // A missing template is still converted, as an empty string, so the single check below covers
  // all three conversions. Only a present template is substituted.
  const auto templOut = OutputTextAs<Char>(templ ? templ : u"", context->codePage);
  const auto valueOut = OutputTextAs<Char>(*valueText, context->codePage);
  if (!keyOut || !templOut || !valueOut) return 0;

  std::optional<std::basic_string<Char>> code;
  if (templ) {
    code = SubstituteToString(keyOut->c_str(), valueOut->c_str(), templOut->c_str(), false);
    if (!code) return 0;
  }
  // Without a template, null code is passed and the block carries only the key and the value.
  return WrapFeatureCode(keyOut->c_str(), valueOut->c_str(), code ? code->c_str() : nullptr, buffer,
                         size);
}

uint32_t CKeyRangeSetting::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                           uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyRangeSetting::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                           uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

int CKeyRangeSetting::CompileOptions(const uint8_t* record, OptionList*) const {
  // Ranges have no option list. Any record succeeds, and the list is left untouched.
  return record ? 1 : 0;
}

// --- CKeyScaleRange

CKeyScaleRange::CKeyScaleRange(const CKeyRangeSetting& range) : CKeyRangeSetting(range) {}

CKeyScaleRange::~CKeyScaleRange() = default;

std::unique_ptr<CKeyScaleRange> CKeyScaleRange::Create(CBaseSoup* soup, const uint8_t* record) {
  const std::unique_ptr<CKeyRangeSetting> range = CKeyRangeSetting::Create(soup, record);
  return range ? std::make_unique<CKeyScaleRange>(*range) : nullptr;
}

std::unique_ptr<CKeySetting> CKeyScaleRange::Clone() const {
  return std::make_unique<CKeyScaleRange>(*this);
}

template <typename Char>
uint32_t CKeyScaleRange::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  if (!context || !context->soup) return 0;
  CBaseSoup* soup = context->soup;
  const char16_t* templ = GetCodeTemplate(context);
  if (!templ || !*templ) return 0;
  const std::u16string_view key = SoupText(soup, keyId_);
  if (key.empty()) return 0;

  // The percentage becomes a fraction with two more decimals than the unit row gives. For the
  // unitless scale key, 85 gives "0.85" and 100 gives "1.00".
  const std::optional<std::string> scale =
      FormatFixed(Value() / Factor() / 100, UnitAt(UnitIndex()).decimals + 2, kMaxNumberLength);
  const std::optional<std::u16string> valueText = ValueText();
  if (!scale || !valueText) return 0;

  const uint32_t page = context->codePage;
  const auto keyOut = OutputTextAs<Char>(key, page);
  const auto templOut = OutputTextAs<Char>(templ, page);
  const auto scaleOut = OutputTextAs<Char>(Widen(*scale), page);
  const auto valueOut = OutputTextAs<Char>(*valueText, page);
  if (!keyOut || !templOut || !scaleOut || !valueOut) return 0;

  // The template receives the fraction, while the enclosing block names the percentage.
  const auto code =
      SubstituteToString(keyOut->c_str(), scaleOut->c_str(), templOut->c_str(), false);
  if (!code) return 0;
  return WrapFeatureCode(keyOut->c_str(), valueOut->c_str(), code->c_str(), buffer, size);
}

uint32_t CKeyScaleRange::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                         uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyScaleRange::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                         uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

// --- CKeyCopiesRange

namespace {

// The fixed room callers give the copies block; its longest form (an 11-character count)
// takes 66 units of it.
constexpr uint32_t kCopiesBlockSize = 81;

}  // namespace

CKeyCopiesRange::CKeyCopiesRange(const CKeyRangeSetting& range) : CKeyRangeSetting(range) {}

CKeyCopiesRange::~CKeyCopiesRange() = default;

std::unique_ptr<CKeyCopiesRange> CKeyCopiesRange::Create(CBaseSoup* soup, const uint8_t* record) {
  const std::unique_ptr<CKeyRangeSetting> range = CKeyRangeSetting::Create(soup, record);
  return range ? std::make_unique<CKeyCopiesRange>(*range) : nullptr;
}

std::unique_ptr<CKeySetting> CKeyCopiesRange::Clone() const {
  return std::make_unique<CKeyCopiesRange>(*this);
}

template <typename Char>
uint32_t CKeyCopiesRange::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  const bool hasSoup = context && context->soup;
  // A null buffer is a size query, answered with the fixed block size rather than the length of
  // the actual text.
  if (!buffer) return hasSoup ? kCopiesBlockSize : 0;
  // A buffer smaller than the fixed size is refused, even when the formatted text would fit in it.
  if (size < kCopiesBlockSize || !hasSoup || !context->cache) return 0;

  const SoupSlotID copiesKey = context->soup->GetPropertySlot(ZQ_PROP_JPNUMCOPIES, true);
  // The count comes from the job's cached num-copies setting, not from this setting's own value. A
  // missing entry, or one that is not a range, gives 0.
  const auto* copies = dynamic_cast<const CKeyRangeSetting*>(context->cache->Get(copiesKey));
  if (!copies) return 0;
  // Truncates toward zero, so 2.7 copies gives 2. The range test rejects counts outside int32, and
  // NaN, whose comparisons are all false, before the cast.
  const double count = std::trunc(copies->Value() / Factor());
  if (!(count >= std::numeric_limits<int32_t>::min() &&
        count <= std::numeric_limits<int32_t>::max())) {
    return 0;
  }

  const std::unique_ptr<char[]> block = StrFormatAlloc(
      "%%%%BeginNonPPDFeature: NumCopies %d\r\n%%%%EndNonPPDFeature\r\n", static_cast<int>(count));
  if (!block) return 0;
  const std::string text(block.get());
  // The ASCII text is copied byte by byte into the requested character type.
  return CopyOut(std::basic_string<Char>(text.begin(), text.end()), buffer, size);
}

uint32_t CKeyCopiesRange::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyCopiesRange::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}
