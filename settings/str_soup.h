// The concrete string soup: CBaseSoup with a hashed index from string to slot.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "settings/base_soup.h"
#include "settings/soup_index.h"

// Orders NUL-terminated wide strings code unit by code unit as unsigned 16-bit values; a
// prefix orders first. Case-sensitive: "Yes" and "YES" are different strings. Hash and
// Equal give the soup's index the same notion of one string.
struct LessSensitive {
  using Hash = std::hash<std::u16string_view>;
  using Equal = std::equal_to<std::u16string_view>;

  bool operator()(const char16_t* left, const char16_t* right) const {
    for (;; ++left, ++right) {
      if (*left != *right) return *left < *right;
      if (*left == 0) return false;
    }
  }
};

template <typename Less>
class CStrSoupTmplt : public CBaseSoup {
 public:
  CStrSoupTmplt() = default;
  ~CStrSoupTmplt() override = default;

  SoupSlotID Find(const char16_t* text) const override {
    if (!text) return SoupSlotID();
    AutoLock hold(mutex_);
    return FindHeld(std::u16string_view(text));
  }

  SoupSlotID Add(const char16_t* text) override {
    if (!text) return SoupSlotID();
    AutoLock hold(mutex_);
    return AppendHeld(std::u16string_view(text));
  }

 protected:
  SoupSlotID FindHeld(std::u16string_view text) const override { return index_.Find(text); }

  // Views of the copies the base holds; an equal string maps to its newest slot.
  void IndexHeld(std::u16string_view stored, SoupSlotID slot) override {
    index_.Insert(stored, slot);
  }

  void ClearIndexHeld() override { index_.Clear(); }

  void ReserveIndexHeld(size_t count) override { index_.Reserve(count); }

 private:
  SoupIndex<typename Less::Hash, typename Less::Equal> index_;
};

extern template class CStrSoupTmplt<LessSensitive>;
