#include "common/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Code points first..last (all of them, or every other one for stride 2) fold to
// themselves plus delta. Sorted by first, never overlapping.
struct FoldRun {
  char32_t first;
  char32_t last;
  int32_t delta;
  uint8_t stride;
};

constexpr FoldRun kFoldRuns[] = {
#include "common/case_fold_table.inc"
};

// The code point at `text[index]`, advancing `index` past it.
char32_t NextCodePoint(std::u16string_view text, size_t& index) {
  const char16_t unit = text[index++];
  if (unit >= 0xD800 && unit <= 0xDBFF && index < text.size()) {
    const char16_t low = text[index];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++index;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

}  // namespace

char32_t FoldCase(char32_t codePoint) {
  if (codePoint < 0x80) {
    return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
  }
  const FoldRun* after =
      std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), codePoint,
                       [](char32_t value, const FoldRun& run) { return value < run.first; });
  if (after == std::begin(kFoldRuns)) return codePoint;
  const FoldRun& run = *std::prev(after);
  if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) return codePoint;
  return static_cast<char32_t>(static_cast<int32_t>(codePoint) + run.delta);
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}
