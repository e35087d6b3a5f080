// The concrete string soup: CBaseSoup with a hashed index from string to slot.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "common/texts_equal.h"
#include "model/base_soup.h"
#include "model/soup_index.h"

// Hashes a text sixteen bytes at a time in two independent lanes, so that the multiplies
// of one overlap those of the other. Soup strings are mostly short or PostScript snippets:
// a text of up to sixteen bytes is read as two words that may overlap, and a longer one ends
// with its last sixteen bytes, so that no loop over single units decides the time and
// lengths mispredict few branches. Every read stays inside the text.
struct SoupTextHash {
  size_t operator()(std::u16string_view text) const noexcept {
    constexpr uint64_t kMultiplier = 0xbf58476d1ce4e5b9;
    const auto mix = [](uint64_t lane, uint64_t word) {
      lane = (lane ^ word) * kMultiplier;
      return lane ^ (lane >> 31);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size() * sizeof(char16_t);
    const auto word = [bytes](size_t at) {
      uint64_t value;
      std::memcpy(&value, bytes + at, sizeof value);
      return value;
    };
    const auto halfWord = [bytes](size_t at) {
      uint32_t value;
      std::memcpy(&value, bytes + at, sizeof value);
      return uint64_t{value};
    };
    uint64_t first = 0x9e3779b97f4a7c15 ^ size;
    uint64_t second = 0x632be59bd9b4e019;
    if (size > 16) {
      for (size_t at = 0; at + 16 < size; at += 16) {
        first = mix(first, word(at));
        second = mix(second, word(at + 8));
      }
      first = mix(first, word(size - 16));
      second = mix(second, word(size - 8));
    } else if (size >= 8) {
      first = mix(first, word(0));
      second = mix(second, word(size - 8));
    } else if (size >= 4) {
      first = mix(first, halfWord(0) | (halfWord(size - 4) << 32));
    } else if (size == 2) {
      first = mix(first, text[0]);
    }
    uint64_t hash = mix(first, second * 0x94d049bb133111eb);
    hash *= 0x94d049bb133111eb;
    return static_cast<size_t>(hash ^ (hash >> 32));
  }
};

// Orders NUL-terminated wide strings code unit by code unit as unsigned 16-bit values; a
// prefix orders first. Case-sensitive: "Yes" and "YES" are different strings. Hash and
// Equal give the soup's index the same notion of one string.
// The index's notion of one string: TextsEqual, as a function object.
struct SoupTextEqual {
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
    return TextsEqual(a, b);
  }
};

struct LessSensitive {
  using Hash = SoupTextHash;
  using Equal = SoupTextEqual;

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
  SoupSlotID FindHeld(std::u16string_view text) const override {
    return index_.Find(text, StringsHeld());
  }

  // An equal string maps to its newest slot.
  void IndexHeld(std::span<const std::u16string_view> texts, SoupSlotID slot) override {
    index_.Insert(slot, texts);
  }

  void ClearIndexHeld() override { index_.Clear(); }

  void IndexAllHeld(std::span<const std::u16string_view> texts) override {
    index_.InsertAll(texts);
  }

 private:
  SoupIndex<typename Less::Hash, typename Less::Equal> index_;
};

extern template class CStrSoupTmplt<LessSensitive>;
