/*
 * Validates a feature section once and then reads its records without further bounds checks. Check
 * walks the header, the offset table and every listed record before it hands out a view, and the
 * accessors rely on that by reading directly from the block. A view is only usable for indices
 * below RecordCount().
 */
#include "model/feature_section.h"

#include "common/little_endian.h"
#include "model/record_layout.h"

using namespace PPDParser;

namespace {

// Whether a record of `kind` may be `size` bytes long. Kinds without a writer carry only
// the common fields as far as readers are concerned.
bool RecordSizeFits(const uint8_t* record, uint16_t kind, uint32_t size) {
  // Every kind must hold the common fields, or the kind, size and name reads would run past the
  // record.
  if (size < kRecordCommonSize) return false;
  switch (kind) {
    case kOptionRecord: {
      // The header has to be present before the row and value counts inside it can be read.
      if (size < kOptionHeaderSize) return false;
      const uint32_t rows = LoadLE16(record + kOptionRowCountOffset);
      const uint32_t values = LoadLE16(record + kOptionValueCountOffset);
      // The size must match exactly: with 2 rows and 3 values it is kOptionHeaderSize +
      // 2·kOptionRowSize + 3·kOptionValueIdSize bytes.
      return size == kOptionHeaderSize + kOptionRowSize * rows + kOptionValueIdSize * values;
    }
    case kIntegerRangeRecord:
    case kFloatRangeRecord:
      return size == kRangeRecordSize;
    case kNoteRecord:
      return size == kNoteRecordSize;
    case kSoupRecord:
      return size == kSoupRecordSize;
    case kMixedMediaRecord:
      return size == kMixedRecordSize;
    default:
      // Unknown kinds pass once they hold the common fields.
      return true;
  }
}

}  // namespace

std::optional<FeatureSectionView> FeatureSectionView::Check(const uint8_t* block, uint32_t size) {
  if (!block || size < kBlockHeaderSize) return std::nullopt;
  const uint32_t tableOffset = LoadLE32(block + kBlockTableOffsetField);
  const uint32_t recordCount = LoadLE32(block + kBlockRecordCountOffset);
  // The sum is done in 64 bits so that a huge table offset cannot wrap around and pass. For
  // example, tableOffset 16 with 3 records needs a size of at least 28.
  if (uint64_t{tableOffset} + 4 * uint64_t{recordCount} > size) return std::nullopt;
  // The view is built early only so RecordOffset can be reused for the walk; it is returned only
  // if every record passes.
  const FeatureSectionView view(block, tableOffset, recordCount);
  for (uint32_t index = 0; index < recordCount; ++index) {
    const uint64_t offset = view.RecordOffset(index);
    // The size and kind fields must lie inside the block before they are read.
    if (offset + kRecordNameOffset > size) return std::nullopt;
    const uint8_t* record = block + offset;
    const uint32_t recordSize = LoadLE16(record + kRecordSizeOffset);
    // Together with the check above, this keeps every later read of this record inside the block,
    // including the option counts read by RecordSizeFits.
    if (offset + recordSize > size) return std::nullopt;
    if (!RecordSizeFits(record, LoadLE16(record + kRecordKindOffset), recordSize)) {
      return std::nullopt;
    }
  }
  return view;
}

bool FeatureSectionView::HasStringSoupRecords() const {
  // Only whether the count is zero matters; the count itself is not used.
  return LoadLE32(block_ + kBlockStringSoupCountOffset) != 0;
}

uint32_t FeatureSectionView::RecordOffset(uint32_t index) const {
  // The index is widened so that 4·index cannot wrap; Check has bounded the table for every index
  // below recordCount_.
  return LoadLE32(block_ + tableOffset_ + 4 * uint64_t{index});
}

const uint8_t* FeatureSectionView::Record(uint32_t index) const {
  return block_ + RecordOffset(index);
}

uint32_t FeatureSectionView::RecordSize(uint32_t index) const {
  return LoadLE16(Record(index) + kRecordSizeOffset);
}

uint16_t FeatureSectionView::RecordKind(uint32_t index) const {
  return LoadLE16(Record(index) + kRecordKindOffset);
}

SoupSlotID FeatureSectionView::RecordKey(uint32_t index) const {
  // The cast sign-extends, so a stored 0xFFFF becomes the slot -1.
  return SoupSlotID(static_cast<int16_t>(LoadLE16(Record(index) + kRecordNameOffset)));
}
