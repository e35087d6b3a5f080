/*
 * Reads PPD integers and truncates doubles to int32_t, both saturating at its limits instead of
 * wrapping.
 */
#include "compiler/record_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace PPDParser {

int32_t ParseInteger(std::u16string_view text) {
  // No leading integer gives 0, and 3000000000 clamps to 2147483647.
  const int64_t value = ParseLeadingInteger(text).value_or(0);
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  // Saturating before the cast matters, because casting an out-of-range double (infinities
  // included) is undefined.
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

}  // namespace PPDParser
