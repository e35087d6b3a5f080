// Numbers in PPD values for the record and constraint compilers, read the same way
// whatever the process locale. Decimal numbers are read by ParseDecimal of
// common/number_text.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/postscript_chars.h"

namespace PPDParser {

// The integer at the start of `text` (blanks, an optional sign, digits) as the C library's
// atoi reads it, saturated at the limits of int32_t; 0 when there is none.
int32_t ParseInteger(std::u16string_view text);

// `value` truncated toward zero, saturated at the limits of int32_t; NaN gives 0.
int32_t TruncateToInt32(double value);

}  // namespace PPDParser
