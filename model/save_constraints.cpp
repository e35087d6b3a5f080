/*
 * Serializes a constraint forest, or presorted lists, into the tag-11 byte form in one pass that
 * both sizes and writes. RecordWriter adds every record's bytes to a running total and copies a
 * record in only when the total still fits the buffer, so a null buffer returns the size needed.
 */
#include "model/save_constraints.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/little_endian.h"
#include "model/forests.h"

namespace {

constexpr uint16_t kFormatTag = 11;
constexpr uint32_t kHeaderSize = 6;
constexpr size_t kRecordCountAt = 2;
constexpr uint32_t kRecordHeaderSize = 10;
constexpr uint32_t kChildSize = 8;
// The record's child count is an i16, so children are split into chunks: 70000 children become
// records of 32767, 32767 and 2466.
constexpr size_t kMaxChildrenPerRecord = std::numeric_limits<int16_t>::max();

void StoreSlot(uint8_t* at, SoupSlotID slot) { StoreLE32(at, static_cast<uint32_t>(slot.Index())); }

// Counts the records of the form and writes those that fit; a forest's children and the
// pairs of a ConstraintList are both written as their (key, option) pair.
class RecordWriter {
 public:
  RecordWriter(uint8_t* buffer, uint32_t size)
      : buffer_(buffer), size_(size), writing_(buffer && size >= kHeaderSize) {
    if (writing_) {
      std::memset(buffer_, 0, kHeaderSize);
      StoreLE16(buffer_, kFormatTag);
    }
  }

  template <typename Child>
  void Add(const SoupSlotPair& node, std::span<const Child> children) {
    for (size_t first = 0; first < children.size(); first += kMaxChildrenPerRecord) {
      const size_t count = std::min(children.size() - first, kMaxChildrenPerRecord);
      const uint64_t at = total_;
      total_ += kRecordHeaderSize + kChildSize * count;
      // The total only grows, so once one record overflows no later record fits, and the written
      // records always form a prefix.
      if (writing_ && total_ <= size_) {
        Store(buffer_ + at, node, children.subspan(first, count));
        // The count is rewritten after each record, so the header always matches what is in the
        // buffer.
        StoreLE32(buffer_ + kRecordCountAt, ++written_);
      }
    }
  }

  uint32_t Total() const {
    // A total beyond 32 bits is reported as 0.
    return total_ > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(total_);
  }

 private:
  template <typename Child>
  static void Store(uint8_t* at, const SoupSlotPair& node, std::span<const Child> children) {
    StoreLE16(at, static_cast<uint16_t>(children.size()));
    StoreSlot(at + 2, node.first);
    StoreSlot(at + 6, node.second);
    at += kRecordHeaderSize;
    for (const SoupSlotPair& child : children) {
      StoreSlot(at, child.first);
      StoreSlot(at + 4, child.second);
      at += kChildSize;
    }
  }

  uint8_t* buffer_;
  uint32_t size_;
  bool writing_;
  uint64_t total_ = kHeaderSize;
  uint32_t written_ = 0;
};

}  // namespace

uint32_t SaveConstraints(const ConstraintForest* forest, uint8_t* buffer, uint32_t size) {
  if (!forest) return 0;
  RecordWriter writer(buffer, size);
  for (const auto& [node, entry] : *forest) {
    // Keys without a children list produce no record.
    if (entry.children) writer.Add(node, std::span<const COptConstraints>(*entry.children));
  }
  return writer.Total();
}

uint32_t SaveConstraintLists(std::span<const ConstraintList> lists, uint8_t* buffer,
                             uint32_t size) {
  RecordWriter writer(buffer, size);
  for (const ConstraintList& list : lists) writer.Add(list.node, list.children);
  return writer.Total();
}
