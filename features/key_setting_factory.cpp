/*
 * Chooses and builds the setting class for a compiled PPD record. Special keys in a fixed table
 * take precedence over the record kind. Otherwise the kind selects an option, range, note, soup or
 * mixed-media setting. A null result means the record gets no setting.
 */
#include "features/key_setting_factory.h"

#include <array>

#include "features/key_note_setting.h"
#include "features/key_opt_setting.h"
#include "features/key_range_setting.h"
#include "features/key_soup_setting.h"
#include "features/mmedia_setting.h"
#include "features/password_str.h"
#include "features/watermark_str.h"
#include "model/base_soup.h"
#include "model/record_layout.h"

namespace {

using Creator = std::unique_ptr<CKeySetting> (*)(CBaseSoup* soup, const uint8_t* record);

// Adapts each class's Create, which returns its own pointer type, to the shared Creator signature.
template <typename Setting>
std::unique_ptr<CKeySetting> Make(CBaseSoup* soup, const uint8_t* record) {
  return Setting::Create(soup, record);
}

struct SpecialRow {
  int32_t property;
  Creator create;
};

// Compared in this order; the first key that matches decides, even when its class refuses
// the record.
constexpr std::array<SpecialRow, 10> kSpecialRows = {{
    {ZQ_PROP_UICUSTOMPRINTSIZE, Make<CKeyCustPrintSz>},
    {ZQ_PROP_BIDI_ZQSimulation, Make<CKeyHuemasterBiDi>},
    {ZQ_PROP_BIDI_ZQRGBOverride, Make<CKeyHuemasterBiDi>},
    {ZQ_PROP_BIDI_ZQColorRendDict, Make<CKeyHuemasterBiDi>},
    {ZQ_PROP_BIDI_ZQOutProfile, Make<CKeyHuemasterBiDi>},
    {ZQ_LOCAL_PROP_SCALE, Make<CKeyScaleRange>},
    {ZQ_NUMCOPIES, Make<CKeyCopiesRange>},
    {ZQ_PROP_WATERMARKSTR, Make<CKeyWatermarkStr>},
    {ZQ_PROP_ZQUSERAUTHPWD, Make<CKeyPasswordStr>},
    {ZQ_PROP_ZQUSERAUTHNAME, Make<CKeyPasswordStr>},
}};

// Property ids in row order, built at compile time, so the index FindProperty returns is also the
// row index in kSpecialRows.
constexpr std::array<int32_t, kSpecialRows.size()> kSpecialProperties = [] {
  std::array<int32_t, kSpecialRows.size()> properties{};
  for (size_t i = 0; i < kSpecialRows.size(); ++i) properties[i] = kSpecialRows[i].property;
  return properties;
}();

}  // namespace

std::unique_ptr<CKeySetting> CreateKeySetting(CBaseSoup* soup, const uint8_t* record) {
  // The record must at least hold its 2-byte name slot before RecordKey reads it.
  if (!soup || !record || !RecordHolds(record, PPDParser::kRecordNameOffset + 2)) return nullptr;
  const SoupSlotID key = RecordKey(record);
  // A negative row means the key is not special, and the record kind decides.
  if (const int32_t row = soup->FindProperty(kSpecialProperties, key); row >= 0) {
    return kSpecialRows[static_cast<size_t>(row)].create(soup, record);
  }
  switch (RecordKind(record)) {
    case kOptionRecord:
      return CKeyOptSetting::Create(record);
    case kIntegerRangeRecord:
    case kFloatRangeRecord:
      return CKeyRangeSetting::Create(soup, record);
    case kNoteRecord:
      return CKeyNoteSetting::Create(soup, record);
    case kSoupRecord:
      return CKeySoupSetting::Create(record);
    case kMixedMediaRecord:
      return CKeyMMediaSetting::Create(record);
    default:
      // Unknown record kinds yield no setting.
      return nullptr;
  }
}
