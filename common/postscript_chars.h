// Characters that may stand for themselves inside a PostScript string literal.
#pragma once

#include <cstdint>

// True exactly for the printable ASCII codes 32-126 other than '(', ')' and '\'.
constexpr bool IsPostScriptStringChar(uint32_t code) {
  return code >= 32 && code <= 126 && code != '(' && code != ')' && code != '\\';
}
