// Whether two wide texts are the same. The == of std::u16string_view compares a unit at a
// time; memcmp compares whole words, and the parser and the soup compare texts for nearly
// every statement and string.
#pragma once

#include <cstring>
#include <string_view>

inline bool TextsEqual(std::u16string_view a, std::u16string_view b) {
  // An empty view may have no data at all, which memcmp must not be given.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
