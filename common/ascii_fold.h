// Comparison of PPD names that folds only the letters A-Z, as keyword and language look-ups
// do; every other character compares by its code.
#pragma once

#include <algorithm>
#include <string_view>

namespace PPDParser {

constexpr char16_t FoldAtoZ(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Negative, zero or positive as `a` sorts before, with or after `b`.
constexpr int CompareFoldingAtoZ(std::u16string_view a, std::u16string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char16_t ca = FoldAtoZ(a[i]);
    const char16_t cb = FoldAtoZ(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace PPDParser
