// A checked view of a feature section: the compiled records of one bucket (layout in
// model/record_layout.h). Sections come from cache files on disk, so every reader walks them
// through this view, which refuses a block whose header, offset table or records do not
// lie inside it.
#pragma once

#include <cstdint>
#include <optional>

#include "model/soup_slot_id.h"

class FeatureSectionView {
 public:
  // A view of `block` when its offset table and every record it lists lie within `size`
  // bytes and each record has the size its kind gives; nullopt otherwise.
  static std::optional<FeatureSectionView> Check(const uint8_t* block, uint32_t size);

  uint32_t RecordCount() const { return recordCount_; }
  // Whether the block says it holds string-soup records (their writers need a soup).
  bool HasStringSoupRecords() const;
  // Record `index` (below RecordCount()), RecordSize(index) bytes long and at least as long
  // as the fields its kind has; every record holds at least kind, size, name, translation
  // and parameter string.
  const uint8_t* Record(uint32_t index) const;
  uint32_t RecordSize(uint32_t index) const;
  uint16_t RecordKind(uint32_t index) const;
  // The key slot of record `index`, stored as a signed 16-bit integer.
  SoupSlotID RecordKey(uint32_t index) const;

 private:
  FeatureSectionView(const uint8_t* block, uint32_t tableOffset, uint32_t recordCount)
      : block_(block), tableOffset_(tableOffset), recordCount_(recordCount) {}
  uint32_t RecordOffset(uint32_t index) const;

  const uint8_t* block_;
  uint32_t tableOffset_;
  uint32_t recordCount_;
};
