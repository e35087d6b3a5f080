/*
 * Tests KVCache, which maps a key slot to its own clone of a CKeySetting and iterates in key
 * order. Put takes a flag: when it is true, only a key already in the cache is replaced. A null
 * setting or one without a key is ignored. Merge applies the same flag to each entry of another
 * cache. Clone yields a deep copy.
 */
#include "model/kv_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/model/test_support.h"

namespace {

std::vector<int32_t> Keys(const KVCache& cache) {
  std::vector<int32_t> keys;
  for (const auto& [key, entry] : cache) keys.push_back(key.Index());
  return keys;
}

// -100 marks an absent key and differs from every value these tests store.
int32_t ValueOf(const KVCache& cache, int32_t key) {
  const CKeySetting* setting = cache.Get(Slot(key));
  return setting ? setting->ValueId().Index() : -100;
}

TEST(KVCache, KeepsItsOwnClones) {
  KVCache cache;
  auto setting = std::make_unique<FakeSetting>(Slot(3), Slot(30));
  // With false, Put stores whether or not the key is present.
  cache.Put(setting.get(), false);
  ASSERT_NE(cache.Get(Slot(3)), nullptr);
  EXPECT_NE(cache.Get(Slot(3)), setting.get());

  // The cache holds a clone, so changing and then destroying the caller's setting leaves the
  // cached value 30.
  setting->SetValueId(Slot(31));
  EXPECT_EQ(ValueOf(cache, 3), 30);
  setting.reset();
  EXPECT_EQ(ValueOf(cache, 3), 30);
}

TEST(KVCache, PutRules) {
  KVCache cache;
  const FakeSetting noKey(SoupSlotID(), Slot(1));
  cache.Put(&noKey, false);
  cache.Put(nullptr, false);
  EXPECT_TRUE(cache.IsEmpty());

  const FakeSetting first(Slot(3), Slot(30));
  cache.Put(&first, true);  // only if present: the key is absent
  EXPECT_TRUE(cache.IsEmpty());
  cache.Put(&first, false);
  const OtherFakeSetting replacement(Slot(3), Slot(33));
  // An existing key is replaced even by a setting of another class, and IsEqual confirms the
  // stored clone has the new class.
  cache.Put(&replacement, true);
  EXPECT_EQ(ValueOf(cache, 3), 33);
  EXPECT_TRUE(cache.Get(Slot(3))->IsEqual(&replacement));

  // Handing the cache's own stored setting back to Put leaves the entry readable with value 33.
  cache.Put(cache.Get(Slot(3)), false);  // its own setting
  EXPECT_EQ(ValueOf(cache, 3), 33);
  EXPECT_EQ(cache.Get(Slot(4)), nullptr);

  cache.Clear();
  EXPECT_TRUE(cache.IsEmpty());
  EXPECT_EQ(cache.Get(Slot(3)), nullptr);
}

TEST(KVCache, MergeIntoAnEmptyCache) {
  KVCache source;
  for (int32_t key : {7, 2, 5}) {
    const FakeSetting setting(Slot(key), Slot(key * 10));
    source.Put(&setting, false);
  }

  KVCache onlyPresent;
  // With only-present set, merging into an empty cache adds nothing.
  onlyPresent.Merge(source, true);
  EXPECT_TRUE(onlyPresent.IsEmpty());

  KVCache all;
  // Merging everything copies all three keys into key order 2, 5, 7, each as a fresh clone.
  all.Merge(source, false);
  EXPECT_EQ(Keys(all), (std::vector<int32_t>{2, 5, 7}));
  EXPECT_EQ(ValueOf(all, 5), 50);
  EXPECT_NE(all.Get(Slot(5)), source.Get(Slot(5)));

  const FakeSetting changed(Slot(5), Slot(55));
  KVCache update;
  update.Put(&changed, false);
  // Only-present merging still updates key 5, which all already holds.
  all.Merge(update, true);
  EXPECT_EQ(ValueOf(all, 5), 55);
}

TEST(KVCache, ClonesAreIndependent) {
  KVCache cache;
  const FakeSetting setting(Slot(1), Slot(10));
  cache.Put(&setting, false);

  // The clone's changes and additions reach neither the original's value 10 nor its key list.
  std::unique_ptr<KVCache> clone = cache.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->Get(Slot(1)), cache.Get(Slot(1)));
  const FakeSetting other(Slot(1), Slot(11));
  const FakeSetting added(Slot(2), Slot(20));
  clone->Put(&other, false);
  clone->Put(&added, false);
  EXPECT_EQ(ValueOf(cache, 1), 10);
  EXPECT_EQ(Keys(cache), std::vector<int32_t>{1});
  EXPECT_EQ(Keys(*clone), (std::vector<int32_t>{1, 2}));
}

}  // namespace
