// Texts of a setting made ready for one of the two output forms: the narrow form converts
// wide text into the output code page (as UTF-8 when the text holds the byte-order-mark
// character U+FEFF), the wide form copies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// None when the code page does not convert.
std::optional<std::string> OutputText(std::u16string_view text, uint32_t codePage, char);
std::optional<std::u16string> OutputText(std::u16string_view text, uint32_t codePage, char16_t);

// The form chosen by the character type: OutputTextAs<char>(text, page).
template <typename Char>
std::optional<std::basic_string<Char>> OutputTextAs(std::u16string_view text, uint32_t codePage) {
  return OutputText(text, codePage, Char());
}
