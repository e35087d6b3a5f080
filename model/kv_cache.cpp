/*
 * A sorted vector of (key slot, proxy) pairs that holds the chosen settings. Put and Merge store
 * clones, while Adopt takes ownership directly; ProxyOf is the single place where entries are
 * created and the vector kept sorted.
 */
#include "model/kv_cache.h"

#include <algorithm>

#include "model/key_setting.h"

namespace {

bool KeyBefore(const std::pair<SoupSlotID, CKeyProxy>& entry, SoupSlotID key) {
  return entry.first < key;
}

}  // namespace

KVCache::KVCache() = default;

KVCache::~KVCache() = default;

std::unique_ptr<KVCache> KVCache::Clone() const {
  auto copy = std::make_unique<KVCache>();
  // Copying the vector copies each CKeyProxy, and that clones every setting, so the two caches
  // share nothing.
  copy->entries_ = entries_;
  return copy;
}

void KVCache::Update(CBaseSoup*) {}

void KVCache::Put(const CKeySetting* setting, bool onlyIfPresent) {
  if (!setting || setting->KeyId().IsNone()) return;
  // Looking up the key first ensures a missing key does not get an empty entry created for it.
  if (onlyIfPresent && !Get(setting->KeyId())) return;
  std::unique_ptr<CKeySetting> copy = setting->Clone();
  // Returning before ProxyOf when Clone fails means no empty proxy is ever left behind.
  if (!copy) return;
  ProxyOf(setting->KeyId()).setting = std::move(copy);
}

void KVCache::Adopt(std::unique_ptr<CKeySetting> setting) {
  if (!setting || setting->KeyId().IsNone()) return;
  // The key is read before the move, because the move expression on the right of the next
  // assignment empties setting before ProxyOf's argument is evaluated.
  const SoupSlotID key = setting->KeyId();
  ProxyOf(key).setting = std::move(setting);
}

void KVCache::Merge(const KVCache& other, bool onlyIfPresent) {
  // Merging into itself would change nothing, and the check also avoids writing to entries while
  // iterating them.
  if (&other == this) return;
  for (const auto& [key, entry] : other.entries_) Put(entry.setting.get(), onlyIfPresent);
}

CKeyProxy& KVCache::ProxyOf(SoupSlotID key) {
  // Settings are mostly added in ascending key order: then the new entry goes at the end.
  if (entries_.empty() || entries_.back().first < key) {
    // With keys 3, 5 and 9 present, adding 10 is a plain append. References returned here are
    // invalidated by any later insertion.
    return entries_.emplace_back(key, CKeyProxy()).second;
  }
  // For 7, lower_bound lands on 9, and the new entry is inserted in front of it, which keeps the
  // vector sorted.
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, KeyBefore);
  if (at != entries_.end() && at->first == key) return at->second;
  return entries_.emplace(at, key, CKeyProxy())->second;
}

CKeySetting* KVCache::Get(SoupSlotID keySlot) {
  // Binary search, which is valid because ProxyOf keeps the entries sorted.
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), keySlot, KeyBefore);
  return found == entries_.end() || found->first != keySlot ? nullptr : found->second.setting.get();
}

const CKeySetting* KVCache::Get(SoupSlotID keySlot) const {
  return const_cast<KVCache*>(this)->Get(keySlot);
}

void KVCache::Clear() { entries_.clear(); }

bool KVCache::IsEmpty() const { return entries_.empty(); }
