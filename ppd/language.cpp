/*
 * Lists the languages a "*LanguageVersion" name may select and applies a chosen one to the
 * settings. SetLanguage takes the first row whose name matches, asks the platform for the code
 * page of that identifier and writes the settings only once a nonzero code page is found.
 */
#include "ppd/language.h"

#include <array>

#include "common/ascii_fold.h"
#include "platform/locale.h"
#include "ppd/ppd_settings.h"

namespace PPDParser {

namespace {

constexpr std::array<LanguageRow, kLanguageRows> kLanguages = {{
    {u"en", u"English", 9, 1},
    {u"fr", u"French", 12, 1},
    {u"it", u"Italian", 16, 1},
    {u"de", u"German", 7, 1},
    {u"es", u"Spanish", 10, 1},
    {u"pt_BR", u"Portuguese", 22, 1},
    {u"nl", u"Dutch", 19, 1},
    {u"ja", u"Japanese", 17, 1},
    {u"zh_CN", u"Chinese", 4, 2},
    {u"zh_hans", u"SimpChinese", 4, 2},
    {u"zh_hant", u"TradChinese", 4, 1},
    {u"da", u"Danish", 6, 1},
    {u"fi", u"Finnish", 11, 1},
    {u"no", u"Norwegian", 20, 1},
    {u"sv", u"Swedish", 29, 1},
    {u"ru", u"Russian", 25, 1},
    {u"tr", u"Turkish", 31, 1},
    {u"pl", u"Polish", 21, 1},
}};

}  // namespace

const LanguageRow* LanguageTable() { return kLanguages.data(); }

int SetLanguage(CPPDSettings& settings, std::u16string_view name) {
  for (const LanguageRow& row : kLanguages) {
    if (CompareFoldingAtoZ(row.name, name) != 0) continue;
    // Primary 4 with sublanguage 2 gives (2 << 10) | 4 = 2052; the fallback below gives (1 << 10)
    // | 4 = 1028.
    uint16_t language = MakeLanguageId(row.primary, row.sublanguage);
    uint32_t codePage = platform::DefaultAnsiCodePage(language);
    if (codePage == 0) {
      language = MakeLanguageId(row.primary, 1);
      codePage = platform::DefaultAnsiCodePage(language);
      // Neither identifier has a code page, so the settings stay as they were.
      if (codePage == 0) return 0;
    }
    settings.codePage = static_cast<uint16_t>(codePage);
    settings.language = language;
    settings.languageCode = row.code;
    return 1;
  }
  return 0;
}

}  // namespace PPDParser
