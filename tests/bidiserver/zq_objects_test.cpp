// The data objects shared with hosted libraries, and how the server reads their items.
#include <gtest/gtest.h>

#include <vector>

#include "bidiserver/settings_exchange.h"
#include "bidiserver/zqapi.h"

namespace {

// Counts the blocks the list has allocated by following the first pointer-sized word of each block
// to the next block, stopping at null.
size_t BlockCount(const ZQObList& list) {
  size_t blocks = 0;
  for (void* block = list.blocks; block != nullptr; block = *static_cast<void**>(block)) ++blocks;
  return blocks;
}

// ZQObList::Next both returns the item at position and moves position on, since the loop has no
// other step; the walk ends when position becomes null.
std::vector<ZQObject*> Walk(const ZQObList& list) {
  std::vector<ZQObject*> items;
  for (ZQObListNode* position = list.HeadPosition(); position != nullptr;) {
    items.push_back(ZQObList::Next(position));
  }
  return items;
}

}  // namespace

// As these tests use it, the constructor argument is the number of nodes per block: 11 items at 10
// per block need 2 blocks, and 5 items at 2 per block need 3.
TEST(ZQObList, ElevenAdditionsUseTwoBlocksAndWalkInOrder) {
  ZQKeyVal items[11];
  ZQObList list(10);
  std::vector<ZQObject*> added;
  for (ZQKeyVal& item : items) {
    ASSERT_TRUE(list.AddTail(&item));
    added.push_back(&item);
  }
  EXPECT_EQ(list.Count(), 11);
  EXPECT_EQ(BlockCount(list), 2u);
  EXPECT_EQ(Walk(list), added);
  // Linked both ways.
  EXPECT_EQ(list.tail->item, &items[10]);
  // The previous links are checked at both ends, so the list is doubly linked, and the head's
  // previous is null.
  EXPECT_EQ(list.tail->previous->item, &items[9]);
  EXPECT_EQ(list.head->previous, nullptr);
}

// No block is allocated before the first addition, and RemoveAll on an empty list leaves the count
// at 0.
TEST(ZQObList, EmptyListWalksNothingAndHoldsNoBlock) {
  ZQObList list(10);
  EXPECT_TRUE(Walk(list).empty());
  EXPECT_EQ(BlockCount(list), 0u);
  list.RemoveAll();
  EXPECT_EQ(list.Count(), 0);
}

// The same pointer is added five times and each copy is kept, so duplicates are not merged.
// RemoveAll gives back the blocks but not the items, which stay owned by the caller, and the list
// then accepts new additions.
TEST(ZQObList, RemoveAllFreesBlocksAndLeavesItems) {
  ZQKeyVal item;
  ZQObList list(2);
  for (int i = 0; i < 5; ++i) list.AddTail(&item);
  EXPECT_EQ(BlockCount(list), 3u);
  list.RemoveAll();
  EXPECT_EQ(BlockCount(list), 0u);
  EXPECT_TRUE(Walk(list).empty());
  list.AddTail(&item);  // usable again
  EXPECT_EQ(Walk(list), std::vector<ZQObject*>{&item});
}

// A default-constructed list counts and stores a null item like any other, so code reading the
// list must check each item.
TEST(ZQObList, NullItemsAreKeptForReadersToSkip) {
  ZQObList list;
  list.AddTail(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Walk(list), std::vector<ZQObject*>{nullptr});
}

TEST(ZQObjects, ConstructionClearsFields) {
  ZQKeyVal item;
  EXPECT_EQ(item.key[0], 0);
  EXPECT_EQ(item.value[0], 0);
  ZQEmailNotification record;
  EXPECT_EQ(record.ready, 0);
}

// ItemKeyword prefixes "*" and drops every space from the key, so an empty key gives just "*". A
// 127-unit key plus its terminator still fits the field.
TEST(ItemText, KeywordDropsSpacesAndStaysWithinTheKey) {
  struct Case {
    std::u16string key;
    std::u16string keyword;
  } cases[] = {
      {u"Media Type", u"*MediaType"},
      {u" Duplex ", u"*Duplex"},
      {u"", u"*"},
      {std::u16string(127, u'k'), u"*" + std::u16string(127, u'k')},
  };
  for (const Case& c : cases) {
    ZQKeyVal item;
    std::copy(c.key.begin(), c.key.end(), item.key);
    item.key[c.key.size()] = 0;
    EXPECT_EQ(ItemKeyword(item), c.keyword);
  }
}

// Without a terminator, reading stops at the field's end: 128 units for the key and 260 for the
// value.
TEST(ItemText, UnterminatedFieldsAreReadBounded) {
  ZQKeyVal item;
  std::fill(std::begin(item.key), std::end(item.key), u'K');
  std::fill(std::begin(item.value), std::end(item.value), u'V');
  EXPECT_EQ(ItemKeyword(item), u"*" + std::u16string(128, u'K'));
  EXPECT_EQ(ItemValue(item), std::u16string(260, u'V'));
}
