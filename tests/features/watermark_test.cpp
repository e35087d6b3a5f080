/*
 * Drives the watermark feature from its comma-separated description to PostScript. ParseWatermark
 * splits the description into fields, and WatermarkTemplateNumber picks one of four templates from
 * the language code, the language id, the font name and the font pairs. A CKeyWatermarkStr setting
 * made from a note takes its text through SetFromText, and PrepareResource then builds the
 * resource once. After that, the setting serves the resource as feature code and a short exec line
 * as page code. Resources are checked against fixture files byte for byte and, where gs is
 * installed, run through Ghostscript.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "features/feature_context.h"
#include "features/watermark_description.h"
#include "features/watermark_resource.h"
#include "features/watermark_str.h"
#include "model/str_soup.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

// The fixtures are found beside this source file, whatever the working directory.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// Every non-ASCII unit becomes '?', so a UTF-16 resource can be compared with the ASCII fixture
// files and with std::string lines.
std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (const char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

// A missing fixture reads as an empty string. ResourcesMatchTheTemplatesByteForByte asserts it is
// not empty, so a missing file is never taken for an empty resource.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(kFixtures / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The line of the resource that defines `name`, without its line break.
std::string Line(const std::string& resource, const std::string& start) {
  // The line ends at '\r' because the resource uses CRLF endings. Trailing spaces are kept, as in
  // "/Angle 45.0 def  ". If no '\r' follows, npos - at makes substr take the rest of the resource.
  const size_t at = resource.find(start);
  if (at == std::string::npos) return "<missing " + start + ">";
  return resource.substr(at, resource.find('\r', at) - at);
}

// The examples' description: centred, mid grey, 45 degrees, 72 point Helvetica, "COPY".
constexpr char16_t kCopy[] = u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,COPY";

// Each test uses a fresh soup, so interned slots never carry over between tests.
class Watermark : public ::testing::Test {
 protected:
  // A watermark setting whose description is `text`.
  std::unique_ptr<CKeyWatermarkStr> Setting(const char16_t* text) {
    // A bare note with the watermark keyword, an empty text, default slots and 255 as its last
    // argument; the setting is built from this note.
    const CKeyNoteSetting note(soup_.Intern(u"*ZQ_WatermarkStr"), u"", SoupSlotID(), SoupSlotID(),
                               SoupSlotID(), 255);
    auto setting = std::make_unique<CKeyWatermarkStr>(note);
    // The setting needs neither the forest nor the context. SetFromText returns 1 when the text is
    // taken.
    EXPECT_EQ(setting->SetFromText(&soup_, nullptr, nullptr, text), 1);
    return setting;
  }

  // The resource of `text` prepared for language code `language`, or "<none>".
  std::string Resource(const char16_t* text, const char16_t* language, bool quarterTurn = false,
                       uint16_t languageId = 0x409) {
    auto setting = Setting(text);
    // The last three arguments are false, nullptr and 0: the resource is not limited to the first
    // page, and no font pairs are passed. PrepareResource fails for a description that does not
    // parse, as FontNameThatWouldChangeTheProgramIsRefused shows.
    if (!setting->PrepareResource(quarterTurn, languageId, language, false, nullptr, 0)) {
      return "<none>";
    }
    return Narrow(*setting->Resource());
  }

  Soup soup_;
};

// Between them, the four cases reach templates 1 to 4: kCopy in Japanese, a "-V" font in Japanese,
// a negative angle in French and kCopy in English.
TEST_F(Watermark, ResourcesMatchTheTemplatesByteForByte) {
  struct Case {
    const char16_t* description;
    const char16_t* language;
    const char* expected;
  };
  for (const Case& c : {
           Case{kCopy, u"ja", "watermark_template1.ps"},
           Case{u"10,-5,0,0,255,0,0,0,900,0,0,48,Courier-V,Draft, 2", u"ja",
                "watermark_template2.ps"},
           Case{u"-15,30,255,0,64,0,0,0,-900,0,0,60,Times-Roman,Entwurf", u"fr",
                "watermark_template3.ps"},
           Case{kCopy, u"en", "watermark_template4.ps"},
       }) {
    const std::string expected = ReadFixture(c.expected);
    ASSERT_FALSE(expected.empty()) << c.expected;
    EXPECT_EQ(Resource(c.description, c.language), expected) << c.expected;
  }
}

TEST_F(Watermark, ExampleResourceForEnglish) {
  const std::string resource = Resource(kCopy, u"en");
  // rfind with position 0 can match only at the very start, so this checks that the resource
  // begins with the marker line.
  EXPECT_EQ(resource.rfind("%%QRV Begin Watermark resource\r\n", 0), 0u);
  // The text appears as hex digits, two per character, after "/Watermark".
  EXPECT_EQ(Line(resource, "/Watermark"), "/Watermark <434F5059> def  /FontSize 72 def ");
  EXPECT_EQ(Line(resource, "/WaterMarkColor"),
            "/WaterMarkColor {0.50 0.50 0.50 setrgbcolor} bind def");
  // The 450 tenths of the description print as whole degrees with one decimal.
  EXPECT_EQ(Line(resource, "/Angle"), "/Angle 45.0 def  ");
  EXPECT_NE(resource.find("/Helvetica-ISOLatin1 exch definefont"), std::string::npos);
  EXPECT_TRUE(resource.ends_with("%%QRV End Watermark resource\r\n"));
}

// As the cases show: en gives 4; fr or no language code gives 3; ja, or language id 0x411, 0x804
// or 0x404, gives 1, or 2 with a vertical "-v" font. With en and 0x409, the pairs Courier/Ryumin
// then Helvetica/Helvetica give 1, while Helvetica/GothicBBB then Helvetica/Helvetica give 4.
TEST_F(Watermark, TemplateFollowsLanguageAndFont) {
  const ParsedWatermark plain = *ParseWatermark(kCopy);
  ParsedWatermark vertical = plain;
  vertical.fontName = u"HeiseiMin-W3-v";
  const WatermarkFontPair self[] = {{u"Courier", u"Ryumin"}, {u"Helvetica", u"Helvetica"}};
  const WatermarkFontPair other[] = {{u"Helvetica", u"GothicBBB"}, {u"Helvetica", u"Helvetica"}};
  struct Case {
    const ParsedWatermark* watermark;
    WatermarkJob job;
    int expected;
  };
  for (const Case& c : {
           Case{&plain, {false, 0x409, u"en", nullptr, 0}, 4},
           Case{&plain, {false, 0x409, u"fr", nullptr, 0}, 3},
           Case{&plain, {false, 0x409, nullptr, nullptr, 0}, 3},
           Case{&plain, {false, 0x409, u"ja", nullptr, 0}, 1},
           Case{&vertical, {false, 0x409, u"ja", nullptr, 0}, 2},
           Case{&plain, {false, 0x411, u"en", nullptr, 0}, 1},
           Case{&plain, {false, 0x804, u"en", nullptr, 0}, 1},
           Case{&vertical, {false, 0x404, u"en", nullptr, 0}, 2},
           Case{&plain, {false, 0x409, u"en", self, 2}, 1},
           Case{&plain, {false, 0x409, u"en", other, 2}, 4},  // the first pair decides
       }) {
    EXPECT_EQ(WatermarkTemplateNumber(*c.watermark, c.job), c.expected)
        << "language " << std::hex << c.job.languageId << " pairs " << c.job.fontPairCount;
  }
}

// The angle is tenths divided by ten, truncated toward zero, then brought to 0–360. For example,
// -900 becomes -90 and comes out as 270, -15 gives 359 and -5 gives 0. -3600 comes out as 360,
// while 3600 comes out as 0.
TEST_F(Watermark, AngleInTenthsBecomesWholeDegrees) {
  struct Case {
    int64_t tenths;
    int32_t degrees;
  };
  for (const Case& c : {Case{-900, 270}, Case{-3600, 360}, Case{4500, 90}, Case{450, 45},
                        Case{3600, 0}, Case{0, 0}, Case{-5, 0}, Case{-15, 359}, Case{3599, 359}}) {
    EXPECT_EQ(WatermarkDegrees(c.tenths), c.degrees) << c.tenths;
  }
  // ParseWatermark stores the angle already converted, not the tenths.
  EXPECT_EQ(ParseWatermark(u"0,0,0,0,0,0,0,0,-900,0,0,72,Helvetica,X")->angle, 270);
}

// A quarter turn maps the offsets (x, y) = (10, 20) to (-20, 10). Without the turn, they pass
// through unchanged.
TEST_F(Watermark, QuarterTurnSwapsTheOffsets) {
  const char16_t* text = u"10,20,0,0,0,0,0,0,0,0,0,72,Helvetica,X";
  const std::string turned = Resource(text, u"en", true);
  EXPECT_EQ(Line(turned, "/XOffset"), "/XOffset -20 def  ");
  EXPECT_EQ(Line(turned, "/YOffset"), "/YOffset 10 def  ");
  const std::string upright = Resource(text, u"en");
  EXPECT_EQ(Line(upright, "/XOffset"), "/XOffset 10 def  ");
  EXPECT_EQ(Line(upright, "/YOffset"), "/YOffset 20 def  ");
}

TEST_F(Watermark, DescriptionFields) {
  // Thirteen fields: no resource.
  EXPECT_FALSE(ParseWatermark(u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica"));
  // An empty last field does not count as the text. A text made only of CRs is empty as well,
  // because the text ends at the first CR.
  EXPECT_FALSE(ParseWatermark(u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,"));
  EXPECT_FALSE(ParseWatermark(u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,\r\r"));
  EXPECT_FALSE(ParseWatermark(u""));
  // An empty field is no field: everything after it moves up by one.
  const auto shifted = ParseWatermark(u"5,,6,7,8,9,0,0,0,0,0,0,36,Courier,A,B");
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->yOffset, 6);
  EXPECT_EQ(shifted->red, 7);
  EXPECT_EQ(shifted->fontSize, 36);
  EXPECT_EQ(shifted->fontName, u"Courier");
  EXPECT_EQ(shifted->hexText, u"412C42");  // "A,B": the text keeps its commas
  // The text ends at a CR; colours keep their low byte; integers stop at other characters.
  const auto parsed = ParseWatermark(u" -7x,+3,256,511,-1,0,0,0,0,0,0,abc,Courier,Hi\r\nrest");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->xOffset, -7);
  EXPECT_EQ(parsed->yOffset, 3);
  EXPECT_EQ(parsed->red, 0);
  EXPECT_EQ(parsed->green, 255);
  EXPECT_EQ(parsed->blue, 255);
  EXPECT_EQ(parsed->fontSize, 0);
  EXPECT_EQ(parsed->hexText, u"4869");
}

// Font names containing a space, braces, a slash, parentheses or a percent sign are refused by the
// parser, and PrepareResource on the setting then fails too.
TEST_F(Watermark, FontNameThatWouldChangeTheProgramIsRefused) {
  for (const char16_t* text :
       {u"0,0,0,0,0,0,0,0,0,0,0,72,Helvetica findfont} exec {,X",
        u"0,0,0,0,0,0,0,0,0,0,0,72,Font/Other,X", u"0,0,0,0,0,0,0,0,0,0,0,72,Font(x),X",
        u"0,0,0,0,0,0,0,0,0,0,0,72,Font%,X"}) {
    EXPECT_FALSE(ParseWatermark(text));
    EXPECT_FALSE(Setting(text)->PrepareResource(false, 0x409, u"en", false, nullptr, 0));
  }
}

// Before PrepareResource there is no feature code and no page code. After it, the resource is
// fixed: a new text and different preparation arguments still return true but change neither the
// resource nor the first-page flag.
TEST_F(Watermark, ResourceIsBuiltOnceAndServedAsFeatureCode) {
  auto setting = Setting(kCopy);
  FeatureContext context;
  EXPECT_EQ(setting->GetFeatureCodeA(&context, nullptr, 0), 0u);
  char16_t page[40];
  EXPECT_EQ(setting->GetPageCodeW(&context, page, 40, 1), 0u);

  ASSERT_TRUE(setting->PrepareResource(false, 0x409, u"en", false, nullptr, 0));
  const std::u16string first = *setting->Resource();
  ASSERT_EQ(
      setting->SetFromText(&soup_, nullptr, nullptr, u"0,0,0,0,0,0,0,0,0,0,0,10,Courier,OTHER"), 1);
  EXPECT_TRUE(setting->PrepareResource(true, 0x411, u"ja", true, nullptr, 0));
  EXPECT_EQ(*setting->Resource(), first);
  EXPECT_FALSE(setting->FirstPageOnly());

  const uint32_t size = setting->GetFeatureCodeA(&context, nullptr, 0);
  // The size counts the resource plus the terminating NUL.
  EXPECT_EQ(size, first.size() + 1);
  std::string narrow(size, '#');
  // A buffer one unit short gets nothing written, and the call returns 0.
  EXPECT_EQ(setting->GetFeatureCodeA(&context, narrow.data(), size - 1), 0u);
  EXPECT_EQ(narrow, std::string(size, '#'));
  ASSERT_EQ(setting->GetFeatureCodeA(&context, narrow.data(), size), size);
  EXPECT_EQ(narrow.c_str(), Narrow(first));
  std::u16string wide(size, u'#');
  ASSERT_EQ(setting->GetFeatureCodeW(&context, wide.data(), size), size);
  EXPECT_EQ(wide.c_str(), first);

  // The clone keeps the prepared resource even after the original setting is destroyed.
  const std::unique_ptr<CKeySetting> clone = setting->Clone();
  setting.reset();
  const auto* copy = dynamic_cast<const CKeyWatermarkStr*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(*copy->Resource(), first);
}

// The page code is 33 characters plus a NUL, hence 34. When limited to the first page, the setting
// reports 0 for every later page.
TEST_F(Watermark, PageCodeOnEveryPageOrTheFirstOnly) {
  auto everyPage = Setting(kCopy);
  ASSERT_TRUE(everyPage->PrepareResource(false, 0x409, u"en", false, nullptr, 0));
  auto firstOnly = Setting(kCopy);
  ASSERT_TRUE(firstOnly->PrepareResource(false, 0x409, u"en", true, nullptr, 0));
  FeatureContext context;
  for (int32_t page = 1; page <= 3; ++page) {
    char16_t buffer[34] = {};
    EXPECT_EQ(everyPage->GetPageCodeW(&context, buffer, 34, page), 34u);
    EXPECT_EQ(std::u16string(buffer), u"userdict /QRVWaterMark get exec\r\n");
    EXPECT_EQ(firstOnly->GetPageCodeW(&context, nullptr, 0, page), page == 1 ? 34u : 0u);
  }
  char16_t small[33];
  std::fill(std::begin(small), std::end(small), u'#');
  // A 33-unit buffer gets back the needed size of 34 but no characters.
  EXPECT_EQ(everyPage->GetPageCodeW(&context, small, 33, 1), 34u);
  EXPECT_EQ(small[0], u'#');
}

// An 18-byte record is laid out as NoteRecord builds it: kind 3, size 18, the key at byte 4, the
// default text at byte 14 and the maximum length 100 at byte 16. Only the low byte of each soup
// index is written, so the indices must stay below 256.
TEST_F(Watermark, MadeFromNoteRecordsOnly) {
  const SoupSlotID key = soup_.Intern(u"*ZQ_WatermarkStr");
  const SoupSlotID text = soup_.Intern(kCopy);
  uint8_t record[18] = {3, 0, 18, 0};
  record[4] = static_cast<uint8_t>(key.Index());
  record[8] = record[9] = record[10] = record[11] = record[12] = record[13] = 0xFF;
  record[14] = static_cast<uint8_t>(text.Index());
  record[16] = 100;
  auto setting = CKeyWatermarkStr::Create(&soup_, record);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->Text(), kCopy);
  // Create only records the text; no resource exists until PrepareResource builds one.
  EXPECT_FALSE(setting->Resource());
  EXPECT_TRUE(setting->PrepareResource(false, 0x409, u"en", false, nullptr, 0));
  record[0] = 5;
  // The same bytes with kind 5 are refused, because only note records make a watermark setting.
  EXPECT_EQ(CKeyWatermarkStr::Create(&soup_, record), nullptr);
}

// Ghostscript runs the resource and the page code after a prologue that defines
// QRV_LandscapeDoc, as the driver's prologue does.
TEST_F(Watermark, GhostscriptAcceptsTheEmittedPostScript) {
  if (std::system("gs --version > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Ghostscript (gs, package ghostscript) is not installed";
  }
  struct Case {
    const char16_t* description;
    const char16_t* language;
    bool landscape;
  };
  int index = 0;
  // The cases pair portrait and landscape with three different templates.
  for (const Case& c :
       {Case{kCopy, u"en", false}, Case{kCopy, u"ja", true},
        Case{u"10,-5,0,0,255,0,0,0,900,0,0,48,Courier-V,Draft, 2", u"ja", false},
        Case{u"-15,30,255,0,64,0,0,0,-900,0,0,60,Times-Roman,Entwurf", u"fr", true}}) {
    auto setting = Setting(c.description);
    ASSERT_TRUE(setting->PrepareResource(false, 0x409, c.language, false, nullptr, 0));
    FeatureContext context;
    // The size includes the NUL, so code.c_str() later stops just before it.
    std::string code(setting->GetFeatureCodeA(&context, nullptr, 0), '\0');
    ASSERT_NE(setting->GetFeatureCodeA(&context, code.data(), code.size()), 0u);
    char16_t page[34];
    ASSERT_EQ(setting->GetPageCodeW(&context, page, 34, 1), 34u);

    // Each case writes to its own file, so a failure message names a file that still holds that
    // case's job.
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                       ("watermark_gs_" + std::to_string(index++) + ".ps");
    std::ofstream out(file, std::ios::binary);
    // QRV_LandscapeDoc is defined before the resource, because the resource reads that name when
    // it runs.
    out << "%!PS\n/QRV_LandscapeDoc " << (c.landscape ? "true" : "false") << " def\n"
        << code.c_str() << Narrow(page) << "showpage\n";
    out.close();
    const std::string command =
        "gs -q -dNODISPLAY -dBATCH -dNOPAUSE -dSAFER " + file.string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "gs refused " << file;
  }
}

}  // namespace
