#include "platform/locale.h"

#include <array>

namespace platform {
namespace {

struct LocaleCodePage {
  uint16_t languageId;
  uint16_t codePage;
};

// Sublanguage 1 of each primary language, plus the sublanguages whose code page differs
// from it. The PPD language table needs the first group; the rest are the common Windows
// locales of the code pages this platform converts.
constexpr std::array kLocales = {
    LocaleCodePage{0x0401, 1256},  // Arabic
    LocaleCodePage{0x0402, 1251},  // Bulgarian
    LocaleCodePage{0x0403, 1252},  // Catalan
    LocaleCodePage{0x0404, 950},   // Chinese (Traditional, Taiwan)
    LocaleCodePage{0x0804, 936},   // Chinese (Simplified, PRC)
    LocaleCodePage{0x0C04, 950},   // Chinese (Hong Kong)
    LocaleCodePage{0x1004, 936},   // Chinese (Singapore)
    LocaleCodePage{0x1404, 950},   // Chinese (Macao)
    LocaleCodePage{0x0405, 1250},  // Czech
    LocaleCodePage{0x0406, 1252},  // Danish
    LocaleCodePage{0x0407, 1252},  // German
    LocaleCodePage{0x0408, 1253},  // Greek
    LocaleCodePage{0x0409, 1252},  // English
    LocaleCodePage{0x040A, 1252},  // Spanish
    LocaleCodePage{0x040B, 1252},  // Finnish
    LocaleCodePage{0x040C, 1252},  // French
    LocaleCodePage{0x040D, 1255},  // Hebrew
    LocaleCodePage{0x040E, 1250},  // Hungarian
    LocaleCodePage{0x040F, 1252},  // Icelandic
    LocaleCodePage{0x0410, 1252},  // Italian
    LocaleCodePage{0x0411, 932},   // Japanese
    LocaleCodePage{0x0412, 949},   // Korean
    LocaleCodePage{0x0413, 1252},  // Dutch
    LocaleCodePage{0x0414, 1252},  // Norwegian
    LocaleCodePage{0x0415, 1250},  // Polish
    LocaleCodePage{0x0416, 1252},  // Portuguese (Brazil)
    LocaleCodePage{0x0418, 1250},  // Romanian
    LocaleCodePage{0x0419, 1251},  // Russian
    LocaleCodePage{0x041A, 1250},  // Croatian
    LocaleCodePage{0x081A, 1250},  // Serbian (Latin)
    LocaleCodePage{0x0C1A, 1251},  // Serbian (Cyrillic)
    LocaleCodePage{0x041B, 1250},  // Slovak
    LocaleCodePage{0x041D, 1252},  // Swedish
    LocaleCodePage{0x041E, 874},   // Thai
    LocaleCodePage{0x041F, 1254},  // Turkish
    LocaleCodePage{0x0422, 1251},  // Ukrainian
    LocaleCodePage{0x0424, 1250},  // Slovenian
    LocaleCodePage{0x0425, 1257},  // Estonian
    LocaleCodePage{0x0426, 1257},  // Latvian
    LocaleCodePage{0x0427, 1257},  // Lithuanian
    LocaleCodePage{0x042A, 1258},  // Vietnamese
    LocaleCodePage{0x042D, 1252},  // Basque
    LocaleCodePage{0x0436, 1252},  // Afrikaans
    LocaleCodePage{0x0438, 1252},  // Faroese
    LocaleCodePage{0x043E, 1252},  // Malay
    LocaleCodePage{0x0441, 1252},  // Swahili
    LocaleCodePage{0x0456, 1252},  // Galician
};

uint32_t Lookup(uint16_t languageId) {
  for (const LocaleCodePage& locale : kLocales) {
    if (locale.languageId == languageId) return locale.codePage;
  }
  return 0;
}

}  // namespace

uint32_t DefaultAnsiCodePage(uint16_t languageId) {
  if (const uint32_t codePage = Lookup(languageId)) return codePage;
  const auto primary = static_cast<uint16_t>(languageId & 0x3FF);
  return Lookup(static_cast<uint16_t>((1u << 10) | primary));
}

}  // namespace platform
