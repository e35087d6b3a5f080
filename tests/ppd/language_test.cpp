// Language selection: the table, SetLanguage, and a PPD that switches its code page.
#include "ppd/language.h"

#include <gtest/gtest.h>

#include <string>

#include "ppd/ppd_settings.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::ParseText;
using ppd_test::Utf8;

// Names match whatever their case ("english", "ENGLISH"); "Chinese" and "SimpChinese" share a code
// page and identifier but set different codes.
TEST(Language, SetLanguageAppliesCodePageIdentifierAndCode) {
  const struct {
    std::u16string name;
    uint32_t codePage;
    uint16_t language;
    std::u16string code;
  } cases[] = {
      {u"Japanese", 932, 0x411, u"ja"},   {u"english", 1252, 0x409, u"en"},
      {u"ENGLISH", 1252, 0x409, u"en"},   {u"SimpChinese", 936, 0x804, u"zh_hans"},
      {u"Chinese", 936, 0x804, u"zh_CN"}, {u"TradChinese", 950, 0x404, u"zh_hant"},
      {u"Russian", 1251, 0x419, u"ru"},   {u"Turkish", 1254, 0x41F, u"tr"},
      {u"Polish", 1250, 0x415, u"pl"},    {u"Portuguese", 1252, 0x416, u"pt_BR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    CPPDSettings settings;
    EXPECT_EQ(SetLanguage(settings, c.name), 1);
    EXPECT_EQ(settings.codePage, c.codePage);
    EXPECT_EQ(settings.language, c.language);
    EXPECT_EQ(Utf8(settings.languageCode), Utf8(c.code));
  }
}

// Names are matched whole and are not trimmed, so "English " fails; a failed call returns 0 and
// leaves the defaults: code page 3, language 0, code "en".
TEST(Language, UnknownNamesChangeNothing) {
  for (const std::u16string name : {u"Klingon", u"Simplified Chinese", u"English ", u""}) {
    SCOPED_TRACE(Utf8(name));
    CPPDSettings settings;
    EXPECT_EQ(SetLanguage(settings, name), 0);
    EXPECT_EQ(settings.codePage, 3u);
    EXPECT_EQ(settings.language, 0);
    EXPECT_EQ(settings.languageCode, u"en");
  }
}

TEST(Language, EveryRowHasACodePage) {
  for (size_t i = 0; i < kLanguageRows; ++i) {
    CPPDSettings settings;
    // Each row's own name must be accepted by SetLanguage.
    EXPECT_EQ(SetLanguage(settings, LanguageTable()[i].name), 1) << Utf8(LanguageTable()[i].name);
  }
}

// "東京" in Shift-JIS, before and after the PPD names its language.
TEST(Language, LinesAfterLanguageVersionAreReadInItsCodePage) {
  const std::string tokyo = "\x93\x8C\x8B\x9E";
  // The first statement is converted before the switch, so the same bytes give other characters in
  // its translation than in the third statement, which comes after *LanguageVersion.
  const auto settings = ParseText("*Before A/" + tokyo +
                                  ": \"x\"\r\n"
                                  "*LanguageVersion: Japanese\r\n"
                                  "*After A/" +
                                  tokyo +
                                  ": \"x\"\r\n"
                                  "*Hex <938C8B9E>/<938C>: \"" +
                                  tokyo + "\"\r\n");
  // The *LanguageVersion line is kept as a statement itself, so there are four.
  ASSERT_EQ(settings->statements.size(), 4u);
  EXPECT_EQ(settings->codePage, 932u);
  EXPECT_EQ(settings->language, 0x411);
  EXPECT_EQ(settings->languageCode, u"ja");
  EXPECT_EQ(Utf8(settings->statements[0]->optionTranslation), "\u201c\u0152\u2039\u017e");
  EXPECT_EQ(Utf8(settings->statements[2]->optionTranslation), "\u6771\u4eac");
  // The hex option and translation are turned into bytes before conversion with the new code page:
  // four bytes give both characters, two bytes only the first.
  EXPECT_EQ(Utf8(settings->statements[3]->option), "\u6771\u4eac");
  EXPECT_EQ(Utf8(settings->statements[3]->optionTranslation), "\u6771");
  EXPECT_EQ(Utf8(settings->statements[3]->value), "\u6771\u4eac");
}

TEST(Language, OnlyAValidLanguageVersionSwitches) {
  for (const char* line : {"*LanguageVersion: \"Japanese\"", "*LanguageVersion: Klingon"}) {
    SCOPED_TRACE(line);
    const auto settings = ParseText(std::string(line) + "\n");
    // Neither a quoted value nor an unknown name switches the code page or the language.
    EXPECT_EQ(settings->codePage, 3u);
    EXPECT_EQ(settings->language, 0);
    EXPECT_EQ(settings->statements.size(), 1u);  // kept all the same
  }
}

TEST(Language, ALaterLanguageVersionSwitchesAgain) {
  // Each *LanguageVersion applies in turn, so the last one decides.
  const auto settings = ParseText("*LanguageVersion: Japanese\n*LanguageVersion: Russian\n");
  EXPECT_EQ(settings->codePage, 1251u);
  EXPECT_EQ(settings->languageCode, u"ru");
}

}  // namespace
