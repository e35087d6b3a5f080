/*
 * Tests the byte layout SaveConstraints writes for a ConstraintForest. A 6-byte header holds the
 * 16-bit tag 11 and a 32-bit record count. Each record holds a 16-bit child count n, the node's
 * key and option as 32-bit values, then n children of 8 bytes. A node without children writes
 * nothing, records follow key order, and a short buffer receives only the whole records that fit,
 * while the return value is always the full size. SaveConstraintLists gives the same bytes from
 * lists held outside a forest.
 */
#include "model/save_constraints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/little_endian.h"
#include "model/forests.h"
#include "tests/model/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

COptConstraints Child(int32_t key, int32_t option) {
  return COptConstraints({Slot(key), Slot(option)});
}

// The buffer starts filled with 0xAA so unwritten bytes show. Writing must report the same size as
// the null-buffer query.
Bytes Save(const ConstraintForest& forest, uint32_t size) {
  Bytes buffer(size, 0xAA);
  EXPECT_EQ(SaveConstraints(&forest, buffer.data(), size), SaveConstraints(&forest, nullptr, 0));
  return buffer;
}

TEST(SaveConstraints, RecordLayoutByteForByte) {
  ConstraintForest forest;
  forest.SetData({Slot(3), Slot(7)}, Slot(3));
  forest.AddChild({Slot(3), Slot(7)}, Child(5, 1));
  forest.AddChild({Slot(3), Slot(7)}, Child(5, 2));
  // 6 header bytes, plus 2 for n, plus 8 for the node, plus 2 × 8 for the children, makes 32.
  EXPECT_EQ(SaveConstraints(&forest, nullptr, 0), 32u);
  const Bytes expected = {11, 0, 1, 0, 0, 0,              // tag, count
                          2,  0, 3, 0, 0, 0, 7, 0, 0, 0,  // n, node
                          5,  0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(Save(forest, 32), expected);
}

TEST(SaveConstraints, EmptyAndAbsentForests) {
  ConstraintForest forest;
  forest.SetData({Slot(1), Slot(2)}, Slot(1));  // a node without children writes no record
  EXPECT_EQ(SaveConstraints(&forest, nullptr, 0), 6u);
  EXPECT_EQ(Save(forest, 6), (Bytes{11, 0, 0, 0, 0, 0}));
  Bytes untouched(6, 0xAA);
  // A null forest returns 0 and leaves the buffer untouched.
  EXPECT_EQ(SaveConstraints(nullptr, untouched.data(), 6), 0u);
  EXPECT_EQ(untouched, Bytes(6, 0xAA));
}

TEST(SaveConstraints, RecordsInKeyOrderAndOnlyThoseThatFit) {
  ConstraintForest forest;
  // This node is added first but sorts after {2, -1}, so its record comes second. Each record is 2
  // + 8 + 8 = 18 bytes.
  forest.AddChild({Slot(4), Slot(0)}, Child(9, -1));
  forest.AddChild({Slot(2), Slot(-1)}, Child(8, 8));
  // 6 + 18 + 18 = 42; a buffer of 30 holds the header and the first record.
  const Bytes buffer = Save(forest, 30);
  EXPECT_EQ(SaveConstraints(&forest, nullptr, 0), 42u);
  // Only one record fits, so the count says 1. The node starts at offset 8, right after its n
  // field at offset 6.
  EXPECT_EQ(LoadLE32(&buffer[2]), 1u);
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(&buffer[8])), 2);
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(&buffer[12])), -1);
  // Byte 24 is where the second record would start, and it keeps its fill value.
  EXPECT_EQ(buffer[24], 0xAA);

  const Bytes full = Save(forest, 42);
  EXPECT_EQ(LoadLE32(&full[2]), 2u);
  // The second record starts at 24, so its node key is at 26. Its one child starts at 36, which
  // puts the child's option, -1, at 38.
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(&full[26])), 4);
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(&full[38])), -1);
}

// n is 16 bits and is capped at 32767. So 32770 children become one record of 32767 and one of 3,
// both carrying node {1, 2}.
TEST(SaveConstraints, AListLongerThanACountSplitsIntoRecordsOfTheSameKey) {
  ConstraintForest forest;
  constexpr int32_t kChildren = 32767 + 3;
  for (int32_t i = 0; i < kChildren; ++i) forest.AddChild({Slot(1), Slot(2)}, Child(3, i));
  const uint32_t size = 6 + (10 + 8 * 32767) + (10 + 8 * 3);
  ASSERT_EQ(SaveConstraints(&forest, nullptr, 0), size);
  const Bytes buffer = Save(forest, size);
  EXPECT_EQ(LoadLE32(&buffer[2]), 2u);
  EXPECT_EQ(LoadLE16(&buffer[6]), 32767u);
  const size_t second = 6 + 10 + 8 * 32767;
  EXPECT_EQ(LoadLE16(&buffer[second]), 3u);
  EXPECT_EQ(LoadLE32(&buffer[second + 2]), 1u);
  // The second record's first child lies at second + 10. Its option, 4 bytes further on, is 32767:
  // the list continues where the first record stopped.
  EXPECT_EQ(LoadLE32(&buffer[second + 10 + 4]), 32767u);
}

// Lists held outside a forest write the bytes of the forest that holds them, whole or into a
// buffer too short for the last record.
TEST(SaveConstraintLists, SameBytesAsTheForest) {
  ConstraintForest forest;
  std::vector<SoupSlotPair> first = {{Slot(5), Slot(1)}, {Slot(5), Slot(-1)}};
  std::vector<SoupSlotPair> second;
  for (int32_t i = 0; i < 32767 + 2; ++i) second.push_back({Slot(3), Slot(i)});
  const std::vector<ConstraintList> lists = {{{Slot(2), Slot(-1)}, first},
                                             {{Slot(4), Slot(0)}, second}};
  for (const ConstraintList& list : lists) {
    for (const SoupSlotPair& child : list.children)
      forest.AddChild(list.node, COptConstraints(child));
  }
  const uint32_t size = SaveConstraints(&forest, nullptr, 0);
  ASSERT_EQ(SaveConstraintLists(lists, nullptr, 0), size);
  // size - 1 leaves no room for the last record, which is where the split list ends. The bytes
  // must still match the forest's output for that room.
  for (const uint32_t room : {size, size - 1}) {
    Bytes buffer(room, 0xAA);
    EXPECT_EQ(SaveConstraintLists(lists, buffer.data(), room), size);
    EXPECT_EQ(buffer, Save(forest, room)) << room;
  }
  // No lists still write the 6-byte header with a count of 0.
  EXPECT_EQ(SaveConstraintLists({}, nullptr, 0), 6u);
}

}  // namespace
