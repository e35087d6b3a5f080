/*
 * Reads numbers from PPD value text and narrows doubles to 32-bit integers. Each parser skips
 * leading blanks, takes one optional sign itself, reads the magnitude and applies the sign last.
 * Out-of-range input saturates instead of failing.
 */
#include "ppd/record_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace PPDParser {

namespace {

size_t SkipBlanks(std::u16string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

}  // namespace

double ParseDecimal(std::u16string_view text) {
  size_t at = SkipBlanks(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  // from_chars reads ASCII only and no sign of its own: hand it the plain number.
  std::string ascii;
  // Collection stops at a NUL, a non-ASCII unit or a sign. Other trailing text that is collected
  // is ignored by from_chars, so "12abc" reads 12.
  while (at < text.size() && text[at] != 0 && text[at] < 0x80 && text[at] != u'+' &&
         text[at] != u'-') {
    ascii.push_back(static_cast<char>(text[at++]));
    // An exponent may carry its own sign.
    if ((ascii.back() == 'e' || ascii.back() == 'E') && at < text.size() &&
        (text[at] == u'+' || text[at] == u'-')) {
      ascii.push_back(static_cast<char>(text[at++]));
    }
  }
  long double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Beyond even long double: a negative exponent is a vanishing number, else an overflow.
    const size_t exponent = ascii.find_first_of("eE");
    const bool tiny =
        exponent != std::string::npos && exponent + 1 < ascii.size() && ascii[exponent + 1] == '-';
    value = tiny ? 0.0L : std::numeric_limits<long double>::infinity();
  } else if (error != std::errc()) {
    // With no number at the start of the collected text, the result is 0.
    return 0.0;
  }
  double result;
  // Where long double is wider than double, "1e400" parses but exceeds the double maximum and
  // becomes infinity.
  if (std::isnan(value)) {
    result = std::numeric_limits<double>::quiet_NaN();
  } else if (std::fabs(value) > std::numeric_limits<double>::max()) {
    result = std::numeric_limits<double>::infinity();
  } else {
    result = static_cast<double>(std::fabs(value));
  }
  // " -1.5e+3" collects "1.5e+3", reads 1500 and returns -1500.
  return negative ? -result : result;
}

int32_t ParseInteger(std::u16string_view text) {
  size_t at = SkipBlanks(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    // The magnitude stops growing at 2^31, so long digit runs cannot overflow. The clamp then
    // keeps "-2147483648" exactly and turns "2147483648" or more into 2147483647.
    magnitude = std::min(kLimit, magnitude * 10 + (text[at] - u'0'));
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t TruncateToInt32(double value) {
  // NaN gives 0 and values at or past either limit saturate. Other values truncate toward zero, so
  // -2.7 gives -2.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

}  // namespace PPDParser
