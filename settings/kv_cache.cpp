/*
 * Keeps at most one owned CKeySetting per key slot, filed under the setting's own KeyId. Put
 * stores a clone, Adopt takes the object itself, and Merge passes each of another cache's settings
 * through Put. Settings that are null or have a none key are dropped.
 */
#include "settings/kv_cache.h"

#include "features/key_setting.h"

KVCache::KVCache() = default;

KVCache::~KVCache() = default;

std::unique_ptr<KVCache> KVCache::Clone() const {
  auto copy = std::make_unique<KVCache>();
  copy->entries_ = entries_;
  return copy;
}

void KVCache::Update(CBaseSoup*) {}

void KVCache::Put(const CKeySetting* setting, bool onlyIfPresent) {
  if (!setting || setting->KeyId().IsNone()) return;
  // With onlyIfPresent, only a key already held is replaced; a new key is skipped.
  if (onlyIfPresent && !Get(setting->KeyId())) return;
  std::unique_ptr<CKeySetting> copy = setting->Clone();
  if (!copy) return;
  entries_[setting->KeyId()].setting = std::move(copy);
}

void KVCache::Adopt(std::unique_ptr<CKeySetting> setting) {
  if (!setting || setting->KeyId().IsNone()) return;
  const SoupSlotID key = setting->KeyId();
  entries_[key].setting = std::move(setting);
}

void KVCache::Merge(const KVCache& other, bool onlyIfPresent) {
  if (&other == this) return;
  for (const auto& [key, entry] : other.entries_) Put(entry.setting.get(), onlyIfPresent);
}

CKeySetting* KVCache::Get(SoupSlotID keySlot) {
  const auto found = entries_.find(keySlot);
  return found == entries_.end() ? nullptr : found->second.setting.get();
}

const CKeySetting* KVCache::Get(SoupSlotID keySlot) const {
  return const_cast<KVCache*>(this)->Get(keySlot);
}

void KVCache::Clear() { entries_.clear(); }

bool KVCache::IsEmpty() const { return entries_.empty(); }
