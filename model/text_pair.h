// The text form of a setting: name, NUL, value, NUL, and one more NUL closing the list.
#pragma once

#include <cstdint>
#include <string_view>

// Writes the pair when the buffer holds it; returns the size it needs either way
// (len(name) + len(value) + 3), or 0 for an empty name.
inline uint32_t WriteTextPair(std::u16string_view name, std::u16string_view value, char16_t* buffer,
                              uint32_t size) {
  if (name.empty()) return 0;
  const size_t needed = name.size() + value.size() + 3;
  if (needed > UINT32_MAX) return 0;
  if (buffer && size >= needed) {
    char16_t* at = buffer + name.copy(buffer, name.size());
    *at++ = 0;
    at += value.copy(at, value.size());
    *at++ = 0;
    *at = 0;
  }
  return static_cast<uint32_t>(needed);
}
