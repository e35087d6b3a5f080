// Reading the compiled setting records that the factory and the concrete settings are made
// from: packed little-endian fields, texts as signed 16-bit soup slots (-1 = none).
//
// A record starts with its kind (offset 0) and its size in bytes (offset 2). The holder of a
// record guarantees that its first 4 bytes and the number of bytes its size field states are
// readable; readers ask RecordHolds before reading a field, so a record whose size field is
// too small for its kind is refused instead of read past.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/little_endian.h"
#include "settings/soup_slot_id.h"

enum SettingRecordKind : int16_t {
  kOptionRecord = 0,
  kIntegerRangeRecord = 1,
  kFloatRangeRecord = 2,
  kNoteRecord = 3,
  kSoupRecord = 4,
  kMixedMediaRecord = 5,
};

inline constexpr size_t kRecordKindOffset = 0;
inline constexpr size_t kRecordSizeOffset = 2;
inline constexpr size_t kRecordKeyOffset = 4;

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

inline int16_t RecordKind(const uint8_t* record) { return RecordInt16(record, kRecordKindOffset); }

inline SoupSlotID RecordKey(const uint8_t* record) { return RecordSlot(record, kRecordKeyOffset); }

// Whether the record's stated size covers the bytes up to `end`.
inline bool RecordHolds(const uint8_t* record, size_t end) {
  return LoadLE16(record + kRecordSizeOffset) >= end;
}

// Whether `record` is present, of `kind`, and long enough for the fields up to `end`.
inline bool IsRecordOf(const uint8_t* record, int16_t kind, size_t end) {
  return record && RecordKind(record) == kind && RecordHolds(record, end);
}
