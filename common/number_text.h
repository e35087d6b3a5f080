// Numbers read from and written as text, with "." as the decimal point whatever the
// process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The decimal number at the start of `text` after blanks, as strtod reads it in the "C"
// locale; 0 when the text does not begin with a number (infinities and NaN included), the
// largest double of its sign for a number too large.
double ParseDecimal(std::u16string_view text);

// The decimal integer at the start of `text` after blanks (an optional sign, then digits),
// or none.
std::optional<int64_t> ParseLeadingInteger(std::u16string_view text);

// `value` with `decimals` digits after the point ("%.*f"); none when it would not fit in
// `maxLength` characters or is not finite.
std::optional<std::string> FormatFixed(double value, int decimals, size_t maxLength);
