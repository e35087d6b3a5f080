// A set of feature settings with at most one per key: the value chosen for each feature.
// The cache keeps its own clones; what a caller puts in stays the caller's.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/key_proxy.h"
#include "model/soup_slot_id.h"

class CBaseSoup;
class CKeySetting;

class KVCache {
 public:
  KVCache();
  virtual ~KVCache();
  KVCache(const KVCache&) = delete;
  KVCache& operator=(const KVCache&) = delete;

  // A new cache holding a clone of every setting.
  virtual std::unique_ptr<KVCache> Clone() const;
  // Told the soup after the cache has changed; keeps nothing.
  virtual void Update(CBaseSoup* soup);

  // Stores a clone of `setting` under its key id, replacing the key's setting. Ignored for a
  // null setting, a negative key id, or, with onlyIfPresent, a key without a setting here.
  void Put(const CKeySetting* setting, bool onlyIfPresent);
  // Stores `setting` itself under its key id, replacing the key's setting; no clone is made.
  // Ignored for a null setting or a negative key id.
  void Adopt(std::unique_ptr<CKeySetting> setting);
  // Put of every setting of `other`, in key order.
  void Merge(const KVCache& other, bool onlyIfPresent);
  // The setting stored for `keySlot` (owned by the cache), or null.
  CKeySetting* Get(SoupSlotID keySlot);
  const CKeySetting* Get(SoupSlotID keySlot) const;
  void Clear();
  bool IsEmpty() const;
  // Room for `keys` settings without growing. May throw std::bad_alloc.
  void Reserve(size_t keys) { entries_.reserve(keys); }

  // Entries in ascending key order: (key slot, CKeyProxy) pairs.
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

 private:
  // The proxy of `key`, made empty in its place when the key has none.
  CKeyProxy& ProxyOf(SoupSlotID key);

  // Sorted by key. A cache holds a few hundred keys and is read far more than it changes:
  // one block serves it better than a tree node per key.
  std::vector<std::pair<SoupSlotID, CKeyProxy>> entries_;
};
