// Numbers in PPD values, read the same way whatever the process locale: "." is the decimal
// point. Text that does not start with a number reads as 0, as the C library's conversions
// do.
#pragma once

#include <cstdint>
#include <string_view>

namespace PPDParser {

// Leading blanks, an optional sign, digits with an optional fraction and exponent, and
// "inf" or "nan". Reading stops at the first character that does not belong; a number
// too large for a double reads as an infinity of its sign.
double ParseDecimal(std::u16string_view text);

// Leading blanks, an optional sign and decimal digits; saturates at the limits of int32_t.
int32_t ParseInteger(std::u16string_view text);

// `value` truncated toward zero, saturated at the limits of int32_t; NaN gives 0.
int32_t TruncateToInt32(double value);

// Whether `c` is a blank that PPD values may carry around their parts (space or tab).
inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace PPDParser
