/*
 * Tests the keyed forests and the option record. A KeyOptionForest maps each key slot to a node
 * that holds an optional CKeyData and an optional list of COptData children. SetData and AddChild
 * each create a node on demand and leave the node's other half alone. DropChildren removes only
 * the list. Iteration runs in ascending key order, and each list keeps its insertion order.
 * ConstraintForest is keyed by slot pairs, and COptData deep-copies its setting on construction,
 * copy and assignment.
 */
#include "model/key_forest.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/forests.h"
#include "tests/model/test_support.h"

namespace {

// The FakeSetting is a local that is gone once Option returns, so the record depends on COptData
// cloning it (checked at the end of this file). The translation slot is the option plus 1000.
COptData Option(int32_t key, int32_t option, int32_t value = -1) {
  const FakeSetting setting(Slot(key), Slot(option));
  return COptData(&setting, Slot(option + 1000), Slot(value), SoupSlotID());
}

TEST(KeyForest, SetDataKeepsChildrenAndAddChildCreatesAKeyWithoutData) {
  KeyOptionForest forest;
  // AddChild on an absent key creates a node whose list is set but whose data stays null.
  forest.AddChild(Slot(5), Option(5, 1));
  EXPECT_EQ(forest.GetData(Slot(5)), nullptr);
  ASSERT_NE(forest.GetChildren(Slot(5)), nullptr);

  forest.SetData(Slot(5), CKeyData(Slot(5), Slot(6), SoupSlotID()));
  // The second SetData replaces the key data (translation 7 wins over 6), and the list added
  // earlier keeps its single entry.
  forest.SetData(Slot(5), CKeyData(Slot(5), Slot(7), SoupSlotID()));
  ASSERT_NE(forest.GetData(Slot(5)), nullptr);
  EXPECT_EQ(forest.GetData(Slot(5))->translationSlot, Slot(7));
  ASSERT_NE(forest.GetChildren(Slot(5)), nullptr);
  EXPECT_EQ(forest.GetChildren(Slot(5))->size(), 1u);

  // SetData on a new key creates no list, and key 8, never touched, has neither data nor children.
  forest.SetData(Slot(9), CKeyData(Slot(9), Slot(9), SoupSlotID()));
  EXPECT_EQ(forest.GetChildren(Slot(9)), nullptr);
  EXPECT_EQ(forest.GetData(Slot(8)), nullptr);
  EXPECT_EQ(forest.GetChildren(Slot(8)), nullptr);
}

TEST(KeyForest, DropChildrenKeepsTheData) {
  KeyOptionForest forest;
  forest.SetData(Slot(5), CKeyData(Slot(5), Slot(5), SoupSlotID()));
  forest.AddChildren(Slot(5), {Option(5, 1), Option(5, 2)});
  forest.DropChildren(Slot(5));
  // Dropping the list of an absent key does nothing and creates no node, so key 6 still has no
  // data.
  forest.DropChildren(Slot(6));
  EXPECT_NE(forest.GetData(Slot(5)), nullptr);
  EXPECT_EQ(forest.GetChildren(Slot(5)), nullptr);
  EXPECT_EQ(forest.GetData(Slot(6)), nullptr);
}

TEST(KeyForest, FindChild) {
  KeyOptionForest forest;
  forest.AddChildren(Slot(5), {Option(5, 1, 40), Option(5, 2, 41), Option(5, 2, 42)});
  forest.SetData(Slot(6), CKeyData(Slot(6), Slot(6), SoupSlotID()));

  ASSERT_NE(forest.FindChild(Slot(5), Slot(2)), nullptr);
  EXPECT_EQ(forest.FindChild(Slot(5), Slot(2))->valueSlot, Slot(41));  // the first match
  EXPECT_EQ(forest.FindChild(Slot(5), Slot(3)), nullptr);
  // Neither option's value id is the none slot, so asking for it matches nothing.
  EXPECT_EQ(forest.FindChild(Slot(5), SoupSlotID()), nullptr);
  EXPECT_EQ(forest.FindChild(Slot(6), Slot(1)), nullptr);  // a key without a list
  EXPECT_EQ(forest.FindChild(Slot(7), Slot(1)), nullptr);  // an absent key
}

TEST(KeyForest, TraversalIsInKeyOrderAndChildrenInInsertionOrder) {
  KeyOptionForest forest;
  forest.AddChild(Slot(9), Option(9, 3));
  forest.AddChild(Slot(2), Option(2, 8));
  forest.AddChild(Slot(9), Option(9, 1));
  forest.SetData(Slot(4), CKeyData(Slot(4), Slot(4), SoupSlotID()));

  std::vector<int32_t> keys;
  std::vector<int32_t> options;
  // Node 4 has data but no list, so node.children is null there and must be tested before it is
  // dereferenced. The expected options are 8 for key 2, then 3 and 1 for key 9 in the order they
  // were added.
  for (const auto& [key, node] : forest) {
    keys.push_back(key.Index());
    if (node.children) {
      for (const COptData& option : *node.children)
        options.push_back(option.setting->ValueId().Index());
    }
  }
  EXPECT_EQ(keys, (std::vector<int32_t>{2, 4, 9}));
  EXPECT_EQ(options, (std::vector<int32_t>{8, 3, 1}));

  forest.Clear();
  EXPECT_TRUE(forest.IsEmpty());
}

// Every argument here refers into the forest itself while it gains a new key. Over 33 rounds (keys
// 100, 97, … 4) the list, its front element and the data of key 1 must still read back correctly
// under each new key.
TEST(KeyForest, ChildrenCopiedFromTheForestItselfSurviveNewKeys) {
  KeyOptionForest forest;
  forest.AddChild(Slot(1), Option(1, 5));
  forest.SetData(Slot(1), CKeyData(Slot(1), Slot(6), SoupSlotID()));
  // Keys added before and after the source key, enough to move the nodes more than once.
  for (int32_t key = 100; key > 1; key -= 3) {
    forest.AddChildren(Slot(key), *forest.GetChildren(Slot(1)));
    forest.AddChild(Slot(key + 1000), forest.GetChildren(Slot(1))->front());
    forest.SetData(Slot(key + 2000), *forest.GetData(Slot(1)));
  }
  for (int32_t key = 100; key > 1; key -= 3) {
    ASSERT_NE(forest.GetChildren(Slot(key)), nullptr) << key;
    EXPECT_EQ(forest.GetChildren(Slot(key))->front().setting->ValueId(), Slot(5));
    EXPECT_EQ(forest.GetChildren(Slot(key + 1000))->front().setting->ValueId(), Slot(5));
    EXPECT_EQ(forest.GetData(Slot(key + 2000))->translationSlot, Slot(6));
  }
  // Moving the list out of key 1 into key 0 leaves key 0 with the one moved option.
  forest.AddChildren(Slot(0), std::move(*forest.GetChildren(Slot(1))));
  EXPECT_EQ(forest.GetChildren(Slot(0))->size(), 1u);
}

// Nodes sort by key and then by option. The none slot counts as -1, so {3, none} comes before {3,
// 7}.
TEST(KeyForest, ConstraintForestOrdersByKeyThenOption) {
  ConstraintForest forest;
  forest.SetData({Slot(3), Slot(7)}, Slot(3));
  forest.SetData({Slot(3), SoupSlotID()}, Slot(3));
  forest.SetData({Slot(2), Slot(9)}, Slot(2));
  std::vector<SoupSlotPair> nodes;
  for (const auto& [node, entry] : forest) nodes.push_back(node);
  EXPECT_EQ(nodes, (std::vector<SoupSlotPair>{
                       {Slot(2), Slot(9)}, {Slot(3), SoupSlotID()}, {Slot(3), Slot(7)}}));
}

TEST(OptionRecord, CopiesCloneTheSettingAndMatchOnItsValue) {
  const FakeSetting setting(Slot(5), Slot(1));
  COptData option(&setting, Slot(2), Slot(3), Slot(4));
  ASSERT_NE(option.setting, nullptr);
  EXPECT_NE(option.setting.get(), &setting);
  // Matches compares the setting's value id (1), not its key (5).
  EXPECT_TRUE(option.Matches(Slot(1)));
  EXPECT_TRUE(option.Differs(Slot(2)));

  COptData copy(option);
  EXPECT_NE(copy.setting.get(), option.setting.get());
  EXPECT_TRUE(copy.setting->IsEqual(option.setting.get()));
  EXPECT_EQ(copy.valueSlot, Slot(3));
  EXPECT_EQ(copy.paramsSlot, Slot(4));

  COptData assigned(nullptr, SoupSlotID(), SoupSlotID(), SoupSlotID());
  EXPECT_EQ(assigned.setting, nullptr);
  EXPECT_TRUE(assigned.Matches(SoupSlotID()));  // no setting counts as -1
  // Assignment clones as well. It replaces the null setting with a copy distinct from the
  // source's, and it takes over the translation slot 2.
  assigned = option;
  EXPECT_NE(assigned.setting.get(), option.setting.get());
  EXPECT_TRUE(assigned.Matches(Slot(1)));
  EXPECT_EQ(assigned.translationSlot, Slot(2));
}

}  // namespace
