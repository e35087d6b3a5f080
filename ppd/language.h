// The languages a PPD can name in "*LanguageVersion", and applying one to a parse.
#pragma once

#include <cstdint>
#include <string_view>

namespace PPDParser {

class CPPDSettings;

struct LanguageRow {
  std::u16string_view code;  // kept with the compiled settings ("en", "zh_hans")
  std::u16string_view name;  // as written in "*LanguageVersion"
  uint16_t primary;
  uint16_t sublanguage;
};

inline constexpr size_t kLanguageRows = 18;
const LanguageRow* LanguageTable();

// The 16-bit language identifier of a primary language and sublanguage.
constexpr uint16_t MakeLanguageId(uint16_t primary, uint16_t sublanguage) {
  return static_cast<uint16_t>((sublanguage << 10) | primary);
}

// Applies the language `name` (matched without regard to the case of A-Z) to the parse:
// its code page, language identifier and code. 1 when applied; 0, changing nothing, when
// the name is unknown or the language has no code page.
int SetLanguage(CPPDSettings& settings, std::u16string_view name);

}  // namespace PPDParser
