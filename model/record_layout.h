// Byte layout of the compiled feature blocks: one block per bucket of grouped PPD entries,
// a header, a table of record offsets and the packed records. Blocks are stored unchanged
// in the settings cache file, so every offset here is part of that file's format. Integers
// are little-endian; records are packed without padding. The record writer and every
// reader take their offsets from here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "model/soup_slot_id.h"

namespace PPDParser {

// Block header.
inline constexpr uint32_t kBlockBucketOffset = 0;        // u16 bucket index
inline constexpr uint32_t kBlockTableOffsetField = 2;    // u32 offset of the offset table
inline constexpr uint32_t kBlockTotalSizeOffset = 6;     // u32 block size in bytes
inline constexpr uint32_t kBlockRecordCountOffset = 10;  // u32 records written
inline constexpr uint32_t kBlockKindCountsOffset = 14;   // 7 x u32, records of kinds 0 to 6
inline constexpr uint32_t kBlockHeaderSize = 42;         // also where the offset table starts
inline constexpr uint32_t kRecordKindCount = 7;

// The count of string-soup records: readers look at it to learn whether a block needs a soup.
inline constexpr uint32_t kBlockStringSoupCountOffset = kBlockKindCountsOffset + 4 * 4;

// Fields every record starts with.
inline constexpr uint32_t kRecordKindOffset = 0;         // u16
inline constexpr uint32_t kRecordSizeOffset = 2;         // u16 record size in bytes
inline constexpr uint32_t kRecordNameOffset = 4;         // i16 key slot
inline constexpr uint32_t kRecordTranslationOffset = 6;  // i16
inline constexpr uint32_t kRecordParamsOffset = 8;       // i16 parameter string of the key
inline constexpr uint32_t kRecordCommonSize = 10;

// Option feature (kind 0): header, R option rows, then V value ids.
inline constexpr uint32_t kOptionDefaultOffset = 10;     // i16 default option
inline constexpr uint32_t kOptionRowCountOffset = 12;    // u16 R
inline constexpr uint32_t kOptionValueCountOffset = 14;  // u16 V
inline constexpr uint32_t kOptionHeaderSize = 16;
inline constexpr uint32_t kOptionRowSize = 8;  // option, translation, invocation, parameter
inline constexpr uint32_t kOptionValueIdSize = 2;

// Integer and floating-point ranges (kinds 1 and 2).
inline constexpr uint32_t kRangeTemplateOffset = 10;     // i16
inline constexpr uint32_t kRangeNumberCountOffset = 12;  // u16, always 3
inline constexpr uint32_t kRangeMinimumOffset = 14;      // f64
inline constexpr uint32_t kRangeMaximumOffset = 22;      // f64
inline constexpr uint32_t kRangeThirdOffset = 30;        // f64
inline constexpr uint32_t kRangeDefaultOffset = 38;      // f64
inline constexpr uint32_t kRangeFifthOffset = 46;        // i32
inline constexpr uint32_t kRangeRecordSize = 50;
inline constexpr uint16_t kRangeParamsSlot = 0;  // ranges name slot 0 as their parameter string

// Notes (kind 3).
inline constexpr uint32_t kNoteTemplateOffset = 10;         // i16
inline constexpr uint32_t kNoteCommentTemplateOffset = 12;  // i16
inline constexpr uint32_t kNoteDefaultTextOffset = 14;      // i16
inline constexpr uint32_t kNoteMaxLengthOffset = 16;        // u16
inline constexpr uint32_t kNoteRecordSize = 18;

// String soups (kind 4).
inline constexpr uint32_t kSoupSizeOffset = 10;  // u16
inline constexpr uint32_t kSoupRecordSize = 12;

// Mixed media (kind 5).
inline constexpr uint32_t kMixedFirstOffset = 10;   // u16
inline constexpr uint32_t kMixedSecondOffset = 12;  // u16
inline constexpr uint32_t kMixedRecordSize = 14;

// The 16-bit string id of an absent or empty text.
inline constexpr uint16_t kNoTextId = 0xFFFF;

}  // namespace PPDParser

// Reading records: texts are signed 16-bit soup slots (-1 = none).
//
// The holder of a record guarantees that its first 4 bytes and the number of bytes its size
// field states are readable; readers ask RecordHolds before reading a field, so a record
// whose size field is too small for its kind is refused instead of read past.

enum SettingRecordKind : int16_t {
  kOptionRecord = 0,
  kIntegerRangeRecord = 1,
  kFloatRangeRecord = 2,
  kNoteRecord = 3,
  kSoupRecord = 4,
  kMixedMediaRecord = 5,
};

inline int16_t RecordInt16(const uint8_t* record, size_t offset) {
  return static_cast<int16_t>(LoadLE16(record + offset));
}

inline SoupSlotID RecordSlot(const uint8_t* record, size_t offset) {
  return SoupSlotID(RecordInt16(record, offset));
}

inline double RecordDouble(const uint8_t* record, size_t offset) {
  const uint64_t bits = static_cast<uint64_t>(LoadLE32(record + offset)) |
                        (static_cast<uint64_t>(LoadLE32(record + offset + 4)) << 32);
  return std::bit_cast<double>(bits);
}

inline int16_t RecordKind(const uint8_t* record) {
  return RecordInt16(record, PPDParser::kRecordKindOffset);
}

inline SoupSlotID RecordKey(const uint8_t* record) {
  return RecordSlot(record, PPDParser::kRecordNameOffset);
}

// Whether the record's stated size covers the bytes up to `end`.
inline bool RecordHolds(const uint8_t* record, size_t end) {
  return LoadLE16(record + PPDParser::kRecordSizeOffset) >= end;
}

// Whether `record` is present, of `kind`, and long enough for the fields up to `end`.
inline bool IsRecordOf(const uint8_t* record, int16_t kind, size_t end) {
  return record && RecordKind(record) == kind && RecordHolds(record, end);
}
