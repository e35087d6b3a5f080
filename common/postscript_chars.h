// Character classes of PPD and PostScript text.
#pragma once

#include <cstdint>

// The blanks that PPD lines and values carry around their parts: space and tab.
constexpr bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Characters that may stand for themselves inside a PostScript string literal.

// True exactly for the printable ASCII codes 32-126 other than '(', ')' and '\'.
constexpr bool IsPostScriptStringChar(uint32_t code) {
  return code >= 32 && code <= 126 && code != '(' && code != ')' && code != '\\';
}
