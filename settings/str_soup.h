// The concrete string soup: CBaseSoup with an ordered index from string to slot.
#pragma once

#include <map>
#include <string>

#include "settings/base_soup.h"

// Orders NUL-terminated wide strings code unit by code unit as unsigned 16-bit values; a
// prefix orders first. Case-sensitive: "Yes" and "YES" are different strings.
struct LessSensitive {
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
    return FindHeld(text);
  }

  SoupSlotID Add(const char16_t* text) override {
    if (!text) return SoupSlotID();
    auto copy = CopyText(text, std::char_traits<char16_t>::length(text));
    AutoLock hold(mutex_);
    return AppendHeld(std::move(copy));
  }

 protected:
  SoupSlotID FindHeld(const char16_t* text) const override {
    const auto found = index_.find(text);
    return found == index_.end() ? SoupSlotID() : found->second;
  }

  // Keys point at the copies the base holds; an equal string maps to its newest slot.
  void IndexHeld(const char16_t* stored, SoupSlotID slot) override {
    index_.insert_or_assign(stored, slot);
  }

  void ClearIndexHeld() override { index_.clear(); }

 private:
  std::map<const char16_t*, SoupSlotID, Less> index_;
};

extern template class CStrSoupTmplt<LessSensitive>;
