// Compiled setting records written by hand, field by field, as the tests need them: the
// packed little-endian layouts the factory and the settings read.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "model/soup_slot_id.h"

class RecordBuilder {
 public:
  // Starts a record of `kind` for `key`: kind, a size field filled in by Bytes(), key id.
  RecordBuilder(int16_t kind, SoupSlotID key) {
    Int16(kind);
    Int16(0);
    Slot(key);
  }

  RecordBuilder& Int16(int32_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  RecordBuilder& Slot(SoupSlotID slot) { return Int16(slot.Index()); }
  RecordBuilder& Slots(std::initializer_list<SoupSlotID> slots) {
    for (const SoupSlotID slot : slots) Slot(slot);
    return *this;
  }
  RecordBuilder& Int32(int32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  RecordBuilder& Double(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }

  // The record with its size field set to its length, or to `statedSize` when given.
  std::vector<uint8_t> Bytes(int32_t statedSize = -1) const {
    std::vector<uint8_t> record = bytes_;
    const auto size = static_cast<uint16_t>(statedSize < 0 ? record.size() : statedSize);
    record[2] = static_cast<uint8_t>(size);
    record[3] = static_cast<uint8_t>(size >> 8);
    return record;
  }

 private:
  std::vector<uint8_t> bytes_;
};

inline const SoupSlotID kNoSlot{};

// Option record: translation, parameter id (-1), default option, the options as (name,
// translation, invocation, parameters) and the value ids.
struct OptionRow {
  SoupSlotID name, translation, invocation, params;
};

inline std::vector<uint8_t> OptionRecord(SoupSlotID key, SoupSlotID defaultOption,
                                         std::initializer_list<OptionRow> options,
                                         std::initializer_list<SoupSlotID> values = {}) {
  RecordBuilder record(0, key);
  record.Slots({kNoSlot, kNoSlot, defaultOption});
  record.Int16(static_cast<int32_t>(options.size())).Int16(static_cast<int32_t>(values.size()));
  for (const OptionRow& row : options) {
    record.Slots({row.name, row.translation, row.invocation, row.params});
  }
  record.Slots(values);
  return record.Bytes();
}

// Range record (kind 2): minimum, maximum, default in the feature's unit; the third and
// fifth tuple numbers are carried but unused.
inline std::vector<uint8_t> RangeRecord(SoupSlotID key, SoupSlotID templ, double minimum,
                                        double maximum, double defaultValue, int16_t kind = 2) {
  RecordBuilder record(kind, key);
  record.Slots({kNoSlot, SoupSlotID(0), templ}).Int16(3);
  record.Double(minimum).Double(maximum).Double(0).Double(defaultValue).Int32(0);
  return record.Bytes();
}

// Note record: template, comment template, default text, maximum length.
inline std::vector<uint8_t> NoteRecord(SoupSlotID key, SoupSlotID templ, SoupSlotID defaultText,
                                       int16_t maxLength, SoupSlotID commentTemplate = kNoSlot) {
  RecordBuilder record(3, key);
  record.Slots({kNoSlot, kNoSlot, templ, commentTemplate, defaultText}).Int16(maxLength);
  return record.Bytes();
}

// String-soup record: reserved size in UTF-16 units.
inline std::vector<uint8_t> SoupRecord(SoupSlotID key, int16_t reservedSize) {
  RecordBuilder record(4, key);
  record.Slots({kNoSlot, kNoSlot}).Int16(reservedSize);
  return record.Bytes();
}

// Mixed-media record: rows and columns.
inline std::vector<uint8_t> MixedMediaRecord(SoupSlotID key, int16_t rows, int16_t columns) {
  RecordBuilder record(5, key);
  record.Slots({kNoSlot, kNoSlot}).Int16(rows).Int16(columns);
  return record.Bytes();
}
