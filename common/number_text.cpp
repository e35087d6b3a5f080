#include "common/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "common/str_format.h"

namespace {

// Wider than IsBlank: line ends before a number are skipped too.
bool IsSpaceOrLineEnd(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The ASCII characters that can belong to a number at the start of `text`, blanks skipped.
std::string NumberChars(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && IsSpaceOrLineEnd(text[at])) ++at;
  std::string chars;
  for (; at < text.size() && text[at] > 0x20 && text[at] < 0x7F; ++at) {
    chars.push_back(static_cast<char>(text[at]));
  }
  return chars;
}

// A number too large or too small for a double: the largest one of its sign, or 0 for one
// whose exponent is negative, as strtod saturates them (without the infinity).
double OutOfRange(std::string_view number) {
  const size_t exponent = number.find_first_of("eE");
  if (exponent != std::string_view::npos && exponent + 1 < number.size() &&
      number[exponent + 1] == '-') {
    return 0;
  }
  return number.starts_with('-') ? -DBL_MAX : DBL_MAX;
}

}  // namespace

double ParseDecimal(std::u16string_view text) {
  std::string chars = NumberChars(text);
  const char* first = chars.data();
  if (!chars.empty() && chars[0] == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, chars.data() + chars.size(), value);
  if (error == std::errc::result_out_of_range) return OutOfRange(std::string_view(first, end));
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

std::optional<int64_t> ParseLeadingInteger(std::u16string_view text) {
  std::string chars = NumberChars(text);
  const char* first = chars.data();
  if (!chars.empty() && chars[0] == '+') ++first;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(first, chars.data() + chars.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::string> FormatFixed(double value, int decimals, size_t maxLength) {
  if (!std::isfinite(value)) return std::nullopt;
  const std::unique_ptr<char[]> text = StrFormatAlloc("%.*f", decimals, value);
  if (!text) return std::nullopt;
  std::string result(text.get());
  if (result.size() > maxLength) return std::nullopt;
  return result;
}
