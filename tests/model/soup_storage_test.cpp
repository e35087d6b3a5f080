// The soup's storage: the text arena and the flat index.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/soup_index.h"
#include "model/str_soup.h"
#include "model/text_arena.h"

namespace {

// Every pointer Store returned must still read back its own text after the 5000 later stores. This
// includes the 20000-unit text at index 2500. So starting a new chunk never moves text already
// stored.
TEST(TextArena, StoredTextsStayPutAcrossChunks) {
  TextArena arena;
  std::vector<std::pair<const char16_t*, std::u16string>> stored;
  // Enough to fill several chunks, with one text larger than a chunk among them.
  for (int i = 0; i < 5000; ++i) {
    std::u16string text =
        i == 2500 ? std::u16string(20000, u'x') : u"text" + std::u16string(i % 7, u'a' + i % 26);
    stored.emplace_back(arena.Store(text), text);
  }
  for (const auto& [pointer, text] : stored) {
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(std::u16string(pointer), text);
  }
}

// Reserve(30000) followed by allocations of 10000 and 20000 units must hand out one run of memory,
// so the second pointer lies exactly 10000 units past the first.
TEST(TextArena, ReservedUnitsComeFromOneBlock) {
  TextArena arena;
  arena.Store(u"start");
  ASSERT_TRUE(arena.Reserve(30000));
  char16_t* first = arena.Allocate(10000);
  char16_t* second = arena.Allocate(20000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first + 10000);
  // After Clear, storing an empty text must still give a readable, empty, NUL-ended string.
  arena.Clear();
  EXPECT_EQ(std::u16string(arena.Store(u"")), u"");
}

using Index = SoupIndex<std::hash<std::u16string_view>, std::equal_to<std::u16string_view>>;

// The index keeps only slot numbers. Find and Insert both receive the texts table and read the
// text of slot i as texts[i].
TEST(SoupIndex, FindsEveryStringAfterGrowingAndTheNewestSlotOfEqualOnes) {
  Index index;
  std::vector<std::u16string> owned;
  for (int i = 0; i < 3000; ++i)
    owned.push_back(u"key" + std::u16string(1, char16_t(u'A' + i % 50)) +
                    std::u16string(i / 50, u'z'));
  // The copy of owned[7] becomes slot 3000, and the empty string becomes slot 3001.
  owned.push_back(owned[7]);  // an equal string under a later slot
  owned.push_back(u"");
  // The views are built only after the last push_back. A reallocation of owned would move short
  // strings held inline and leave earlier views dangling.
  const std::vector<std::u16string_view> texts(owned.begin(), owned.end());
  // An empty index answers the none slot rather than failing.
  EXPECT_TRUE(index.Find(u"absent", texts).IsNone());
  // 3000 insertions are enough to make the index grow, and every slot must still be found
  // afterwards.
  for (size_t i = 0; i < 3000; ++i) index.Insert(SoupSlotID(static_cast<int32_t>(i)), texts);
  for (size_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(index.Find(texts[i], texts), SoupSlotID(static_cast<int32_t>(i))) << i;
  }
  index.Insert(SoupSlotID(3000), texts);
  // Slot 7 and slot 3000 hold equal text, and inserting the later one makes Find answer 3000.
  EXPECT_EQ(index.Find(owned[7], texts), SoupSlotID(3000));
  EXPECT_TRUE(index.Find(u"key", texts).IsNone());  // a prefix is another string
  // The empty string sits in the table at 3001 but has not been inserted yet, so Find must not
  // report it.
  EXPECT_TRUE(index.Find(u"", texts).IsNone());
  index.Insert(SoupSlotID(3001), texts);
  EXPECT_EQ(index.Find(u"", texts), SoupSlotID(3001));
  index.Clear();
  EXPECT_TRUE(index.Find(texts[0], texts).IsNone());
}

// InsertAll over the table must give the same answers as inserting slots 0 through 5 in turn.
// Equal texts at 0 and 2 ("Letter") and at 1 and 4 ("A4") both resolve to the later slot, and the
// empty text at 3 is indexed like any other.
TEST(SoupIndex, InsertAllMatchesInsertingEachSlotInTurn) {
  const std::vector<std::u16string_view> texts = {u"Letter", u"A4", u"Letter", u"", u"A4", u"B5"};
  Index each;
  for (size_t i = 0; i < texts.size(); ++i) each.Insert(SoupSlotID(static_cast<int32_t>(i)), texts);
  Index all;
  all.InsertAll(texts);
  for (const std::u16string_view text : texts)
    EXPECT_EQ(all.Find(text, texts), each.Find(text, texts));
  EXPECT_EQ(all.Find(u"Letter", texts), SoupSlotID(2));  // the newest of equal strings
  EXPECT_TRUE(all.Find(u"Legal", texts).IsNone());
}

}  // namespace

// Twelve texts that differ by one unit, by length, or across word boundaries must hash to twelve
// distinct values. A view and an owned string of the same text must hash the same.
TEST(SoupTextHash, SeparatesNearTextsAndSpreadsTheLowBits) {
  const SoupTextHash hash;
  // Texts that differ in one unit, in length only, or across the eight-byte words.
  const std::u16string_view near[] = {u"",         std::u16string_view(u"\0", 1),
                                      u"a",        u"b",
                                      u"ab",       u"ba",
                                      u"abcd",     u"abce",
                                      u"abcde",    u"abcdabcd",
                                      u"abcdabce", u"*PageSize"};
  std::set<size_t> seen;
  for (const auto text : near) EXPECT_TRUE(seen.insert(hash(text)).second) << "collision";
  EXPECT_EQ(hash(u"*PageSize"), hash(std::u16string(u"*PageSize")));

  // A PPD-like vocabulary fills a 4096-entry table's buckets evenly.
  std::set<size_t> buckets;
  // The 2048 texts are distinct because i % 26 and i / 26 % 10 cover each of 260 combinations once
  // per block of 260, and i / 260 adds a different number of x's per block.
  for (int i = 0; i < 2048; ++i) {
    // Masking with 4095 keeps the low 12 bits, the bucket a 4096-entry table would use. 2048
    // uniform keys would fill about 4096 × (1 − e^−0.5) buckets.
    buckets.insert(hash(u"*Option" + std::u16string(1, char16_t(u'A' + i % 26)) +
                        std::u16string(1, char16_t(u'0' + i / 26 % 10)) +
                        std::u16string(i / 260, u'x')) &
                   4095);
  }
  EXPECT_GT(buckets.size(), 1500u);  // uniform hashing gives about 1610
}
