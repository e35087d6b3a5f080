/*
 * Turns loaded settings into one JSON value for the dump command and counts records for the
 * compile summary. Feature records are read through FeatureSectionView from the present sections
 * IsFeatureSection accepts, and each text is looked up by soup slot and turned into UTF-8, or
 * null. Constraint records of sections 11 and 12 are walked by hand over their bytes, stopping at
 * the first record that would run past its section. The same two walkers serve SettingsToJson and
 * the counts, so the counts agree with what the dump lists.
 */
#include "tools/ppdtool/dump_json.h"

#include <string>

#include "common/little_endian.h"
#include "compiler/cfg_settings.h"
#include "compiler/constraints_section.h"
#include "model/feature_section.h"
#include "model/record_layout.h"
#include "platform/codepage.h"

namespace ppdtool {

namespace {

using nlohmann::json;

// The constraint records behind a constraint section's header: u16 tag, u32 record count,
// then per record i16 n, key and option (i32 slots) and n (key, option) children.
constexpr uint32_t kRecordsOffsetField =
    PPDParser::kBlockHeaderSize;  // u32, where the records start
// The records header is a u16 tag then the u32 count, so the count sits at offset 2 and the first
// record at start + 6.
constexpr uint32_t kRecordsHeaderSize = 6;
constexpr uint32_t kRecordsCountOffset = 2;
// A record header is the i16 child count and the i32 key and option slots, 10 bytes; each child
// pair is two i32 slots, 8 bytes.
constexpr uint32_t kConstraintRecordHeaderSize = 10;
constexpr uint32_t kConstraintPairSize = 8;

// Null when the soup holds no string for the slot, else that string turned into UTF-8.
json Text(const CfgSettings& settings, SoupSlotID slot) {
  const char16_t* text = settings.soup.GetString(slot);
  return text ? json(platform::WideToUtf8(text)) : json(nullptr);
}

// Reads four little-endian bytes and reinterprets them as a signed 32-bit slot.
SoupSlotID Slot32(const uint8_t* at) { return SoupSlotID(static_cast<int32_t>(LoadLE32(at))); }

json KindName(uint16_t kind) {
  static const char* const kNames[] = {"option", "integerRange", "floatRange",
                                       "note",   "stringSoup",   "mixedMedia"};
  // A kind past the named ones is written as its number.
  if (kind < std::size(kNames)) return kNames[kind];
  return kind;
}

void AddOptionFields(const CfgSettings& settings, const uint8_t* record, json& feature) {
  feature["default"] = Text(settings, RecordSlot(record, PPDParser::kOptionDefaultOffset));
  json options = json::array();
  // Rows follow the option header, each kOptionRowSize long; e.g. row 2 starts at
  // kOptionHeaderSize + 2 * kOptionRowSize, with its name, translation and invocation slots at
  // that offset, + 2 and + 4.
  const uint32_t rows = LoadLE16(record + PPDParser::kOptionRowCountOffset);
  for (uint32_t row = 0; row < rows; ++row) {
    const uint32_t at = PPDParser::kOptionHeaderSize + PPDParser::kOptionRowSize * row;
    options.push_back({{"name", Text(settings, RecordSlot(record, at))},
                       {"translation", Text(settings, RecordSlot(record, at + 2))},
                       {"invocation", Text(settings, RecordSlot(record, at + 4))}});
  }
  feature["options"] = std::move(options);
}

json FeatureToJson(const CfgSettings& settings, uint32_t section, const uint8_t* record) {
  const uint16_t kind = static_cast<uint16_t>(RecordKind(record));
  json feature = {
      {"section", section},
      {"kind", KindName(kind)},
      {"keyword", Text(settings, RecordSlot(record, PPDParser::kRecordNameOffset))},
      {"translation", Text(settings, RecordSlot(record, PPDParser::kRecordTranslationOffset))}};
  // The section view has checked that each record is as long as its kind needs.
  switch (kind) {
    case kOptionRecord:
      AddOptionFields(settings, record, feature);
      break;
    case kIntegerRangeRecord:
    case kFloatRangeRecord:
      // Records hold ranges in the unit of their feature.
      feature["min"] = RecordDouble(record, PPDParser::kRangeMinimumOffset);
      feature["max"] = RecordDouble(record, PPDParser::kRangeMaximumOffset);
      feature["default"] = RecordDouble(record, PPDParser::kRangeDefaultOffset);
      break;
    case kNoteRecord:
      feature["maxLength"] = LoadLE16(record + PPDParser::kNoteMaxLengthOffset);
      feature["default"] = Text(settings, RecordSlot(record, PPDParser::kNoteDefaultTextOffset));
      break;
    // String-soup, mixed-media and unnamed kinds keep only the four common fields.
    default:
      break;
  }
  return feature;
}

// Calls `visit(section, record)` for each record of the present feature sections, in
// section and record order.
template <typename Visit>
void ForEachFeatureRecord(const CfgSettings& settings, Visit visit) {
  for (uint32_t section = 0; section < kSectionCount; ++section) {
    const CfgSection& block = settings.sections[section];
    if (!IsFeatureSection(section) || !block.IsPresent()) continue;
    // A section that fails the view's checks gives no view, and the loop condition then yields no
    // records for it.
    const auto view = FeatureSectionView::Check(block.block.get(), block.size);
    for (uint32_t index = 0; view && index < view->RecordCount(); ++index) {
      visit(section, view->Record(index));
    }
  }
}

json PairToJson(const CfgSettings& settings, const uint8_t* at) {
  return {{"key", Text(settings, Slot32(at))}, {"option", Text(settings, Slot32(at + 4))}};
}

// Calls `visit(record, childCount)` for each constraint record of `section` that lies
// wholly inside it; stops at the first that does not.
template <typename Visit>
void ForEachConstraintRecord(const CfgSettings& settings, uint32_t section, Visit visit) {
  const CfgSection& block = settings.sections[section];
  if (!block.IsPresent() || block.size < PPDParser::kConstraintSectionHeaderSize) return;
  const uint8_t* bytes = block.block.get();
  // Held in 64 bits so start + 6 and the later sums cannot wrap around for offsets near 2^32.
  const uint64_t start = LoadLE32(bytes + kRecordsOffsetField);
  if (start + kRecordsHeaderSize > block.size) return;
  const uint32_t count = LoadLE32(bytes + start + kRecordsCountOffset);
  uint64_t at = start + kRecordsHeaderSize;
  for (uint32_t index = 0; index < count; ++index) {
    if (at + kConstraintRecordHeaderSize > block.size) return;
    const int16_t children = static_cast<int16_t>(LoadLE16(bytes + at));
    // A negative count ends the walk; records already visited stay counted.
    if (children < 0) return;
    // E.g. with 3 children the record spans 10 + 3 * 8 = 34 bytes, and the next one starts at at +
    // 34.
    const uint64_t end =
        at + kConstraintRecordHeaderSize + uint64_t{kConstraintPairSize} * children;
    if (end > block.size) return;
    visit(bytes + at, static_cast<uint32_t>(children));
    at = end;
  }
}

json ConstraintsToJson(const CfgSettings& settings) {
  json constraints = json::array();
  // Section 11 first, then 12, each in file order.
  for (const uint32_t section : {11u, 12u}) {
    ForEachConstraintRecord(settings, section, [&](const uint8_t* record, uint32_t children) {
      json constrains = json::array();
      for (uint32_t child = 0; child < children; ++child) {
        constrains.push_back(PairToJson(
            settings, record + kConstraintRecordHeaderSize + kConstraintPairSize * child));
      }
      // record + 2 skips the child count to the record's own key and option slots.
      json entry = PairToJson(settings, record + 2);
      constraints.push_back({{"section", section},
                             {"key", entry["key"]},
                             {"option", entry["option"]},
                             {"constrains", std::move(constrains)}});
    });
  }
  return constraints;
}

}  // namespace

json SettingsToJson(const CfgSettings& settings) {
  json sections = json::array();
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    if (settings.sections[index].IsPresent()) {
      sections.push_back({{"index", index}, {"size", settings.sections[index].size}});
    }
  }
  json features = json::array();
  ForEachFeatureRecord(settings, [&](uint32_t section, const uint8_t* record) {
    features.push_back(FeatureToJson(settings, section, record));
  });
  // nlohmann::json keeps object keys in a sorted map, so the output lists them alphabetically, not
  // in this order.
  return {{"codePage", settings.codePage},
          {"languageId", settings.languageId},
          {"languageCode", Text(settings, settings.languageSlot)},
          {"sections", std::move(sections)},
          {"features", std::move(features)},
          {"constraints", ConstraintsToJson(settings)}};
}

size_t CountFeatureRecords(const CfgSettings& settings) {
  size_t count = 0;
  ForEachFeatureRecord(settings, [&](uint32_t, const uint8_t*) { ++count; });
  return count;
}

size_t CountConstraintPairs(const CfgSettings& settings, uint32_t section) {
  size_t count = 0;
  // An out-of-range section gives 0 before the sections array is indexed.
  if (section >= kSectionCount) return 0;
  ForEachConstraintRecord(settings, section,
                          [&](const uint8_t*, uint32_t children) { count += children; });
  return count;
}

}  // namespace ppdtool
