// Hexadecimal substrings ("<41 42>") in PPD option keywords and translations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace PPDParser {

// `text` with each run between '<' and '>' (or to the end when '>' is missing) replaced by
// the bytes its hexadecimal digits spell, converted from `codePage`. Other characters in a
// run are skipped; an unpaired last digit is dropped.
std::u16string HexDecode(std::u16string_view text, uint32_t codePage);

}  // namespace PPDParser
