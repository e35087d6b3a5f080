// The soup block: the byte layout Save writes and Load reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "model/str_soup.h"
#include "tests/model/test_support.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;
using Bytes = std::vector<uint8_t>;

// SaveBlock asks for the block size with a null buffer, then writes a block of exactly that size.
Bytes SaveBlock(const CBaseSoup& soup) {
  Bytes block(soup.Save(nullptr, 0));
  EXPECT_EQ(soup.Save(block.data(), static_cast<uint32_t>(block.size())), block.size());
  return block;
}

// Strings reads slots 0 to count - 1 in order.
std::vector<std::u16string> Strings(const CBaseSoup& soup) {
  std::vector<std::u16string> strings;
  for (uint32_t i = 0; i < soup.GetCount(); ++i) {
    strings.emplace_back(soup.GetString(Slot(static_cast<int32_t>(i))));
  }
  return strings;
}

// A block with a 48-byte header, `offsets` as its table and `tail` behind it.
Bytes Block(const std::vector<uint32_t>& offsets, const std::string& tail) {
  Bytes block(48 + 4 * offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) StoreLE32(&block[48 + 4 * i], offsets[i]);
  block.insert(block.end(), tail.begin(), tail.end());
  // The header fields: header size 48 at offset 0, table size in bytes at 4, total block size at
  // 8, string count at 12. The other header bytes stay zero.
  StoreLE32(&block[0], 48);
  StoreLE32(&block[4], static_cast<uint32_t>(4 * offsets.size()));
  StoreLE32(&block[8], static_cast<uint32_t>(block.size()));
  StoreLE32(&block[12], static_cast<uint32_t>(offsets.size()));
  return block;
}

TEST(SoupBlock, EmptySoupIsAHeaderOnly) {
  Soup soup;
  // An empty soup writes only the header: header size 48, total 48, no table and no strings.
  EXPECT_EQ(soup.Save(nullptr, 0), 48u);
  Bytes block(48, 0xAA);
  EXPECT_EQ(soup.Save(block.data(), 48), 48u);
  Bytes expected(48, 0);
  expected[0] = 48;
  expected[8] = 48;
  EXPECT_EQ(block, expected);
}

TEST(SoupBlock, LayoutByteForByte) {
  Soup soup;
  soup.Intern(u"a");
  soup.Intern(u"bc");
  // 61 = 48 header + 8 table + "a\0" (2) + "bc\0" (3). The offsets 56 and 58 count from the start
  // of the block, and the strings are stored one byte per ASCII character.
  const Bytes expected = {48, 0, 0, 0, 8,  0, 0, 0, 61,  0, 0,   0,   2, 0, 0, 0,  //
                          0,  0, 0, 0, 0,  0, 0, 0, 0,   0, 0,   0,   0, 0, 0, 0,  //
                          0,  0, 0, 0, 0,  0, 0, 0, 0,   0, 0,   0,   0, 0, 0, 0,  //
                          56, 0, 0, 0, 58, 0, 0, 0, 'a', 0, 'b', 'c', 0};
  EXPECT_EQ(SaveBlock(soup), expected);
}

TEST(SoupBlock, TooSmallABufferIsNotWritten) {
  Soup soup;
  soup.Intern(u"a");
  soup.Intern(u"bc");
  // Every size below 61 gets the count 61 and leaves the buffer untouched, including sizes that
  // would hold the header and the table.
  for (uint32_t size : {0u, 47u, 55u, 56u, 60u}) {
    Bytes block(61, 0xAA);
    EXPECT_EQ(soup.Save(block.data(), size), 61u) << size;
    EXPECT_EQ(block, Bytes(61, 0xAA)) << size;
  }
}

TEST(SoupBlock, TextSurvivesSaveAndLoad) {
  Soup soup;
  const std::vector<std::u16string> strings = {
      u"日本語のテキスト", u"Crème brûlée à la façon", u"\U0001F600 outside the BMP", u"",
      u"*PageSize",        u"Crème brûlée à la façon"};
  // Add keeps the repeated string twice, in slots 1 and 5.
  for (const auto& text : strings) soup.Add(text.c_str());

  Soup loaded;
  loaded.Intern(u"replaced");
  const Bytes block = SaveBlock(soup);
  // Load replaces what the soup held before, so "replaced" is no longer found.
  ASSERT_EQ(loaded.Load(block.data(), static_cast<uint32_t>(block.size())), 1);
  EXPECT_EQ(Strings(loaded), strings);
  // After loading, Find reports slot 5 for the repeated string.
  EXPECT_EQ(loaded.Find(u"Crème brûlée à la façon"), Slot(5));
  EXPECT_EQ(loaded.Find(u"replaced"), SoupSlotID());
}

TEST(SoupBlock, LoadForgetsResolvedProperties) {
  Soup soup;
  // The call with true gives the keyword of ZQ_PROP_YES a slot in the soup before the load.
  soup.GetPropertySlot(ZQ_PROP_YES, true);
  const Bytes block = Block({52}, std::string("x\0", 2));
  ASSERT_EQ(soup.Load(block.data(), static_cast<uint32_t>(block.size())), 1);
  // Resolving again after Load yields slot 1, behind the loaded "x", so the slot resolved before
  // Load is not reused.
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_YES, true), Slot(1));
}

TEST(SoupBlock, RejectedBlocksLeaveTheSoupUnchanged) {
  // 54 bytes: the header, one table entry pointing at 52, then "x\0".
  const Bytes valid = Block({52}, std::string("x\0", 2));
  struct Case {
    const char* name;
    Bytes block;
    uint32_t size;
  };
  Bytes headerTooLarge = valid;
  StoreLE32(&headerTooLarge[0], 49);
  Bytes totalTooLarge = valid;
  StoreLE32(&totalTooLarge[8], static_cast<uint32_t>(valid.size()) + 1);
  Bytes tableTooLong = valid;
  // With a count of 2 the second table entry would span bytes 52 to 56 of a 54-byte block.
  StoreLE32(&tableTooLong[12], 2);  // the second entry would lie past the block
  Bytes hugeCount = valid;
  // 4 × 0xFFFFFFFF does not fit in 32 bits, and such a block must still be rejected.
  StoreLE32(&hugeCount[12], 0xFFFFFFFF);
  const Case cases[] = {
      {"47 bytes", Block({}, ""), 47},
      {"header size 49", headerTooLarge, static_cast<uint32_t>(valid.size())},
      {"total above size", totalTooLarge, static_cast<uint32_t>(valid.size())},
      {"table past size", tableTooLong, static_cast<uint32_t>(valid.size())},
      {"count of 2^32-1", hugeCount, static_cast<uint32_t>(valid.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Soup soup;
    soup.Intern(u"kept");
    // Each rejection returns 0 and keeps the earlier string "kept".
    EXPECT_EQ(soup.Load(c.block.data(), c.size), 0);
    EXPECT_EQ(Strings(soup), std::vector<std::u16string>{u"kept"});
  }
  Soup soup;
  // A null block is rejected whatever size is passed.
  EXPECT_EQ(soup.Load(nullptr, 100), 0);
}

TEST(SoupBlock, LoadNeverReadsPastTheGivenSize) {
  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;
    std::string tail;
    std::vector<std::u16string> strings;
  };
  // The strings start at 48 + 4 * count; a block of two entries has them from 56.
  const Case cases[] = {
      {"offset 0 is empty", {0, 56}, std::string("ab\0", 3), {u"", u"ab"}},
      {"offset at the end is empty", {56, 59}, std::string("ab\0", 3), {u"ab", u""}},
      {"offset far past the end is empty", {56, 0x7FFFFFFF}, std::string("ab\0", 3), {u"ab", u""}},
      {"unterminated last string is cut", {56, 59}, std::string("ab\0cd", 5), {u"ab", u"cd"}},
      {"duplicates keep their slots", {56, 56}, std::string("ab\0", 3), {u"ab", u"ab"}},
      {"bad UTF-8 becomes U+FFFD",
       {56, 58},
       std::string("\xC3\0\xE6\x97\xA5\0", 6),
       {u"\uFFFD", u"日"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes built = Block(c.offsets, c.tail);
    // An exactly sized heap copy, so that a read past the end trips the sanitizer.
    auto exact = std::make_unique<uint8_t[]>(built.size());
    std::copy(built.begin(), built.end(), exact.get());
    Soup soup;
    ASSERT_EQ(soup.Load(exact.get(), static_cast<uint32_t>(built.size())), 1);
    EXPECT_EQ(Strings(soup), c.strings);
  }
}

}  // namespace
