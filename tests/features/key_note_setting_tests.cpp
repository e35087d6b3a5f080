/*
 * Tests CKeyNoteSetting, a free-text setting with a maximum length, and two classes built from it:
 * CKeyCustPrintSz and CKeyHuemasterBiDi. A note is made from a record that carries its key,
 * feature template, default text, maximum length and comment template. SetFromText replaces the
 * text, cutting it to the maximum length. There are two binary forms. Without a soup the text is
 * stored as a fixed UTF-16LE area of twice the maximum length; with one it is stored as a 4-byte
 * soup slot index. Feature code is a "%%BeginFeature" block. Its template receives the text as an
 * escaped PostScript string, and the key's parameters, the PPD's UTF-8 version and the output code
 * page decide whether the block appears and which bytes it holds.
 */
#include <gtest/gtest.h>

#include "common/little_endian.h"
#include "features/key_note_setting.h"
#include "tests/features/record_builder.h"
#include "tests/features/setting_fixture.h"

namespace {

class NoteTest : public SettingFixture {
 protected:
  // Every note made here gets the comment template "%%Comment: <*Key>"; a null template or default
  // text is passed as kNoSlot.
  std::unique_ptr<CKeyNoteSetting> MakeNote(const char16_t* keyword, const char16_t* templ,
                                            const char16_t* defaultText, int16_t maxLength) {
    return Make<CKeyNoteSetting>(NoteRecord(soup.Intern(keyword),
                                            templ ? soup.Intern(templ) : kNoSlot,
                                            defaultText ? soup.Intern(defaultText) : kNoSlot,
                                            maxLength, soup.Intern(u"%%Comment: <*Key>")));
  }
};

TEST_F(NoteTest, MadeFromTheRecordWithTheDefaultTextUncut) {
  // The 12-character default text is kept whole although the maximum length is 4; cutting happens
  // only through SetFromText.
  const auto note = MakeNote(u"*ZQAccount", u"(<*ZQAccount>) account", u"default text", 4);
  EXPECT_EQ(note->Text(), u"default text");
  EXPECT_EQ(note->MaxLength(), 4);
  EXPECT_EQ(note->TextSlot(), kNoSlot);
  EXPECT_EQ(note->DefaultTextId(), soup.Find(u"default text"));
  EXPECT_EQ(note->TemplateId(), soup.Find(u"(<*ZQAccount>) account"));
  EXPECT_EQ(note->CommentTemplateId(), soup.Find(u"%%Comment: <*Key>"));
  EXPECT_EQ(note->ValueId(), kNoSlot);
  EXPECT_EQ(MakeNote(u"*ZQAccount", nullptr, nullptr, 4)->Text(), u"");
  // A record built by SoupRecord instead of NoteRecord, like a null record, makes no note.
  EXPECT_EQ(CKeyNoteSetting::Create(&soup, SoupRecord(soup.Intern(u"*K"), 4).data()), nullptr);
  EXPECT_EQ(CKeyNoteSetting::Create(&soup, nullptr), nullptr);
}

TEST_F(NoteTest, TextIsCutToTheMaximumLength) {
  const auto note = MakeNote(u"*ZQAccount", nullptr, nullptr, 8);
  // SetFromText returns 1 and keeps the first 8 of the 12 units.
  EXPECT_EQ(note->SetFromText(&soup, nullptr, nullptr, u"ABCDEFGHIJKL"), 1);
  EXPECT_EQ(note->Text(), u"ABCDEFGH");
  // The text form is the keyword, a NUL, the text, a NUL and a final NUL: 10 + 1 + 8 + 1 + 1 = 21
  // units.
  EXPECT_EQ(Text(*note), std::u16string(u"*ZQAccount\0ABCDEFGH\0\0", 21));
  EXPECT_EQ(note->SetFromText(&soup, nullptr, nullptr, u"short"), 1);
  EXPECT_EQ(note->Text(), u"short");
  // A null soup or a null text returns 0 and leaves the previous text in place.
  EXPECT_EQ(note->SetFromText(nullptr, nullptr, nullptr, u"x"), 0);
  EXPECT_EQ(note->SetFromText(&soup, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(note->Text(), u"short");
}

TEST_F(NoteTest, FullBinaryFormWithoutASoup) {
  const auto note = MakeNote(u"*ZQAccount", nullptr, nullptr, 8);
  note->SetFromText(&soup, nullptr, nullptr, u"ABCDEFGHIJKL");
  // Without a soup, the binary form is always MaxLength × 2 = 16 bytes. A query, or a buffer too
  // small, returns 16 but writes nothing.
  EXPECT_EQ(note->GetBinary(nullptr, nullptr, 0), 16u);
  std::vector<uint8_t> bytes(20, 0xAA);
  EXPECT_EQ(note->GetBinary(nullptr, bytes.data(), 15), 16u);
  EXPECT_EQ(bytes, std::vector<uint8_t>(20, 0xAA));
  // A 20-byte buffer receives exactly 16 bytes, so byte 16 keeps its 0xAA fill.
  EXPECT_EQ(note->GetBinary(nullptr, bytes.data(), 20), 16u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(LoadLE16(&bytes[2 * i]), u'A' + i);
  EXPECT_EQ(bytes[16], 0xAA);

  // A shorter text is zero-padded; reading stops at the first NUL.
  note->SetFromText(&soup, nullptr, nullptr, u"abc");
  // "abc" fills bytes 0 to 5; bytes 6 to 15 are zero.
  note->GetBinary(nullptr, bytes.data(), 16);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 16),
            std::vector<uint8_t>(10, 0));
  const auto copy = MakeNote(u"*ZQAccount", nullptr, nullptr, 8);
  // Fewer than 16 bytes are refused with 0, and the text stays empty.
  EXPECT_EQ(copy->SetBinary(nullptr, bytes.data(), 15), 0u);
  EXPECT_EQ(copy->Text(), u"");
  EXPECT_EQ(copy->SetBinary(nullptr, bytes.data(), 16), 16u);
  EXPECT_EQ(copy->Text(), u"abc");
  EXPECT_TRUE(copy->IsEqual(note.get()));

  // A full area without a NUL gives maximum-length units.
  std::vector<uint8_t> full(16);
  for (size_t i = 0; i < 8; ++i) StoreLE16(&full[2 * i], u'z');
  EXPECT_EQ(copy->SetBinary(nullptr, full.data(), 16), 16u);
  EXPECT_EQ(copy->Text(), u"zzzzzzzz");
}

// With a soup, the binary form is the text's slot index as a little-endian 32-bit value. Producing
// it interns the text, even when only the size is asked for.
TEST_F(NoteTest, CompactBinaryFormWithASoup) {
  const auto note = MakeNote(u"*ZQAccount", nullptr, nullptr, 32);
  note->SetFromText(&soup, nullptr, nullptr, u"never seen before");
  ASSERT_EQ(soup.Find(u"never seen before"), kNoSlot);
  // The size query interns too.
  EXPECT_EQ(note->GetBinary(&soup, nullptr, 0), 4u);
  const SoupSlotID slot = soup.Find(u"never seen before");
  ASSERT_NE(slot, kNoSlot);
  std::vector<uint8_t> bytes(4, 0xAA);
  // A 3-byte buffer still reports 4 and stays untouched.
  EXPECT_EQ(note->GetBinary(&soup, bytes.data(), 3), 4u);
  EXPECT_EQ(bytes, std::vector<uint8_t>(4, 0xAA));
  EXPECT_EQ(note->GetBinary(&soup, bytes.data(), 4), 4u);
  EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes.data())), slot.Index());

  const auto copy = MakeNote(u"*ZQAccount", nullptr, u"old", 32);
  // A short input returns 0 and keeps the default text "old".
  EXPECT_EQ(copy->SetBinary(&soup, bytes.data(), 3), 0u);
  EXPECT_EQ(copy->Text(), u"old");
  EXPECT_EQ(copy->SetBinary(&soup, bytes.data(), 4), 4u);
  EXPECT_EQ(copy->TextSlot(), slot);
  EXPECT_EQ(copy->Text(), u"never seen before");
  // A slot the soup does not hold leaves the text alone; a negative one reads as -1.
  StoreLE32(bytes.data(), 100000);
  // 4 is returned even though the text is not replaced, so the result counts the bytes read rather
  // than whether the text changed.
  EXPECT_EQ(copy->SetBinary(&soup, bytes.data(), 4), 4u);
  EXPECT_EQ(copy->Text(), u"never seen before");
  StoreLE32(bytes.data(), static_cast<uint32_t>(-9));
  EXPECT_EQ(copy->SetBinary(&soup, bytes.data(), 4), 4u);
  EXPECT_EQ(copy->TextSlot(), kNoSlot);
}

// Equality looks at the text only: a different template and maximum length still compare equal,
// while a change of letter case does not.
TEST_F(NoteTest, EqualityComparesTheText) {
  const auto left = MakeNote(u"*ZQAccount", nullptr, u"same", 8);
  const auto right = MakeNote(u"*ZQAccount", u"(<*ZQAccount>)", u"same", 4);
  EXPECT_TRUE(*left == right.get());
  right->SetFromText(&soup, nullptr, nullptr, u"Same");
  EXPECT_TRUE(*left != right.get());
  // A CKeyCustPrintSz copied from the same note is not equal, so the concrete class also counts.
  EXPECT_FALSE(left->IsEqual(std::make_unique<CKeyCustPrintSz>(*left).get()));
  const std::unique_ptr<CKeySetting> clone = left->Clone();
  EXPECT_TRUE(left->IsEqual(clone.get()));
}

TEST_F(NoteTest, FeatureCodeByTheKeysParameters) {
  struct Case {
    const char16_t* keyword;
    const char16_t* flags;   // the key's own parameters, or null
    const char16_t* listed;  // its parameters under "*PPXFlags", or null
    const char16_t* templ;
    const char16_t* text;
    const char* expected;
  };
  // Rows as the expectations show them. The block line carries the raw text, while the code line,
  // indented two spaces, escapes parentheses as \050 and \051. With a template, empty text gives
  // nothing; without one, the block carries "%%EmptyOption" even for empty text. NoSetupTxt
  // suppresses the block from either place. Member, Resume and TimeToPrint suppress it only as the
  // key's own parameters. SecPrint does not suppress it.
  const Case cases[] = {
      {u"*N1", nullptr, nullptr, u"(<*N1>) setname", u"(J)",
       "%%BeginFeature: *N1 (J)\r\n  (\\050J\\051) setname\r\n%%EndFeature\r\n"},
      {u"*N2", nullptr, nullptr, u"(<*N2>) setname", u"", ""},
      {u"*N3", nullptr, nullptr, nullptr, u"",
       "%%BeginFeature: *N3 \r\n  %%EmptyOption\r\n%%EndFeature\r\n"},
      {u"*N4", nullptr, u"NoSetupTxt", u"(<*N4>) setname", u"x", ""},
      {u"*N5", u"NoSetupTxt", nullptr, u"(<*N5>) setname", u"x", ""},
      {u"*N6", u"Member", nullptr, u"(<*N6>) setname", u"x", ""},
      {u"*N7", u"Resume", nullptr, nullptr, u"x", ""},
      {u"*N8", u"TimeToPrint", nullptr, nullptr, u"x", ""},
      // The secure-print flags count only among the key's own parameters.
      {u"*N9", nullptr, u"Member", nullptr, u"x",
       "%%BeginFeature: *N9 x\r\n  %%EmptyOption\r\n%%EndFeature\r\n"},
      // No OEM plug-in: the enciphered forms emit nothing.
      {u"*NA", u"Encrypt", nullptr, u"(<*NA>)", u"secret", ""},
      {u"*NB", u"AESEncrypt|NoSetupTxt", nullptr, u"(<*NB>)", u"secret", ""},
      {u"*NC", u"SecPrint", nullptr, nullptr, u"x",
       "%%BeginFeature: *NC x\r\n  %%EmptyOption\r\n%%EndFeature\r\n"},
  };
  for (const Case& c : cases) {
    // Each row uses its own keyword, so parameters set for one row never reach another.
    if (c.flags) SetFlags(c.keyword, c.flags, false);
    if (c.listed) SetFlags(c.keyword, c.listed, true);
    const auto note = MakeNote(c.keyword, c.templ, nullptr, 64);
    note->SetFromText(&soup, nullptr, nullptr, c.text);
    EXPECT_EQ(CodeA(*note), c.expected) << Narrow(c.keyword);
    EXPECT_EQ(CodeW(*note), Wide(c.expected)) << Narrow(c.keyword);
  }
}

// The key's "UTF8" parameter here sits under "*PPXFlags". The UTF-8 form also needs the PPD's
// version entry. é becomes E9 (escaped \351) in the default code page and C3 A9 (escaped \303\251)
// in UTF-8.
TEST_F(NoteTest, TextGoesOutInUtf8WhenThePpdAndTheKeySayUtf8) {
  SetFlags(u"*ZQFor", u"UTF8", true);
  const auto note = MakeNote(u"*ZQFor", u"(<*ZQFor>)", nullptr, 32);
  note->SetFromText(&soup, nullptr, nullptr, u"Jos\u00E9");
  const std::string latin = "%%BeginFeature: *ZQFor Jos\xE9\r\n  (Jos\\351)\r\n%%EndFeature\r\n";
  const std::string utf8 =
      "%%BeginFeature: *ZQFor Jos\xC3\xA9\r\n  (Jos\\303\\251)\r\n%%EndFeature\r\n";
  EXPECT_EQ(CodeA(*note), latin);

  const SoupSlotID special = soup.Intern(u"*QRVSpecialOption");
  const FakeSetting version(special, soup.Intern(u"*ZQUTF8_Version"));
  forest.AddChild(special, COptData(&version, kNoSlot, soup.Intern(u"3"), kNoSlot));
  EXPECT_EQ(CodeA(*note), utf8);
  // The wide form is never converted.
  EXPECT_EQ(CodeW(*note), u"%%BeginFeature: *ZQFor Jos\u00E9\r\n  (Jos\\351)\r\n%%EndFeature\r\n");

  // Version 2, or a key without the flag: the context's code page.
  forest.DropChildren(special);
  forest.AddChild(special, COptData(&version, kNoSlot, soup.Intern(u"2"), kNoSlot));
  EXPECT_EQ(CodeA(*note), latin);
  forest.DropChildren(special);
  // Version "12" also gives UTF-8, so the version is not matched only as the exact text "3".
  forest.AddChild(special, COptData(&version, kNoSlot, soup.Intern(u"12"), kNoSlot));
  EXPECT_EQ(CodeA(*note), utf8);
  const auto other = MakeNote(u"*Other", u"(<*Other>)", nullptr, 32);
  other->SetFromText(&soup, nullptr, nullptr, u"Jos\u00E9");
  EXPECT_EQ(CodeA(*other), "%%BeginFeature: *Other Jos\xE9\r\n  (Jos\\351)\r\n%%EndFeature\r\n");
}

TEST_F(NoteTest, CustomPrintSizeCallsTheProcedureUnlessFalse) {
  // Each row copies this prototype, so no row sees the text of an earlier one.
  const CKeyCustPrintSz size(*MakeNote(u"*CustomPrintSize", nullptr, nullptr, 16));
  struct Case {
    const char16_t* text;
    const char* expected;
  };
  // A single number, negative or with an exponent included, is passed on inside "[ n 0 0 1 ]".
  // "False" in either case, empty text, text with spaces and brackets, and text with a trailing
  // line break all give nothing.
  const Case cases[] = {
      {u"8.5",
       "%%BeginFeature: *CustomPrintSize 8.5\r\n"
       "   userdict /KWVQRVsetpageproperties known\r\n"
       "    {<< /KWVsetPrintSize [ 8.5 0 0 1 ] >> KWVQRVsetpageproperties} if\r\n"
       "%%EndFeature\r\n"},
      {u"-12", nullptr},
      {u"1.5e2", nullptr},
      {u"False", ""},
      {u"false", ""},
      {u"", ""},
      {u"8.5 0 0 1 ] >> pop erasepage [", ""},
      {u"8.5\r\n", ""},
  };
  for (const Case& c : cases) {
    CKeyCustPrintSz setting(size);
    setting.SetFromText(&soup, nullptr, nullptr, c.text);
    const std::string code = CodeA(setting);
    if (c.expected) {
      EXPECT_EQ(code, c.expected) << Narrow(c.text);
      EXPECT_EQ(CodeW(setting), Wide(c.expected));
    } else {
      // For rows with a null expectation, only the number's place in the array is checked.
      EXPECT_NE(code.find("[ " + Narrow(c.text) + " 0 0 1 ]"), std::string::npos) << code;
    }
  }
  CKeyCustPrintSz setting(size);
  setting.SetFromText(&soup, nullptr, nullptr, u"8.5");
  const uint32_t needed = setting.GetFeatureCodeA(&context, nullptr, 0);
  // A buffer one byte short returns 0 and keeps its '#' fill; a null context gives 0 at once.
  std::string small(needed - 1, '#');
  EXPECT_EQ(setting.GetFeatureCodeA(&context, small.data(), needed - 1), 0u);
  EXPECT_EQ(small, std::string(needed - 1, '#'));
  EXPECT_EQ(setting.GetFeatureCodeA(nullptr, nullptr, 0), 0u);
}

TEST_F(NoteTest, HueMasterByteOrderMarkInAndOut) {
  // The key carries a "~" after the "*", but the block line names "*ZQOutProfile" without it.
  const auto note = MakeNote(u"*~ZQOutProfile", u"(<*ZQOutProfile>) setprofile", nullptr, 32);
  const CKeyHuemasterBiDi profile(*note);

  struct Case {
    const char16_t* input;
    const char16_t* stored;
    const char* narrow;  // the value in the block line and, escaped, in the code
  };
  // On input, a leading ï»¿ (the three characters U+00EF U+00BB U+00BF) is stored as the six
  // letters "EFBBBF"; other inputs are stored as given. On output, a leading "EFBBBF" or U+FEFF
  // becomes the bytes EF BB BF, and the rest of the text follows as UTF-8 (é as C3 A9). Text
  // without a mark takes a single byte (é as E9).
  const Case cases[] = {
      {u"\u00EF\u00BB\u00BFProfil\u00E9", u"EFBBBFProfil\u00E9",
       "%%BeginFeature: *ZQOutProfile \xEF\xBB\xBFProfil\xC3\xA9\r\n"
       "  (\\357\\273\\277Profil\\303\\251) setprofile\r\n%%EndFeature\r\n"},
      {u"EFBBBFsRGB", u"EFBBBFsRGB",
       "%%BeginFeature: *ZQOutProfile \xEF\xBB\xBFsRGB\r\n"
       "  (\\357\\273\\277sRGB) setprofile\r\n%%EndFeature\r\n"},
      {u"\uFEFFsRGB", u"\uFEFFsRGB",
       "%%BeginFeature: *ZQOutProfile \xEF\xBB\xBFsRGB\r\n"
       "  (\\357\\273\\277sRGB) setprofile\r\n%%EndFeature\r\n"},
      {u"Plain\u00E9", u"Plain\u00E9",
       "%%BeginFeature: *ZQOutProfile Plain\xE9\r\n  (Plain\\351) setprofile\r\n%%EndFeature\r\n"},
      {u"", u"", ""},
  };
  for (const Case& c : cases) {
    CKeyHuemasterBiDi setting(profile);
    EXPECT_EQ(setting.SetFromText(&soup, nullptr, nullptr, c.input), 1);
    EXPECT_EQ(setting.Text(), c.stored);
    EXPECT_EQ(CodeA(setting), c.narrow);
  }

  CKeyHuemasterBiDi setting(profile);
  setting.SetFromText(&soup, nullptr, nullptr, u"\u00EF\u00BB\u00BFsRGB");
  // The wide form writes the mark as U+FEFF in the block line, while the code line still holds the
  // escaped UTF-8 bytes.
  EXPECT_EQ(CodeW(setting),
            u"%%BeginFeature: *ZQOutProfile \uFEFFsRGB\r\n"
            u"  (\\357\\273\\277sRGB) setprofile\r\n%%EndFeature\r\n");
  // The mark letters count against the maximum length.
  CKeyHuemasterBiDi shortOne(*MakeNote(u"*~ZQSimulation", u"<*ZQSimulation>", nullptr, 8));
  shortOne.SetFromText(&soup, nullptr, nullptr, u"\u00EF\u00BB\u00BFABCDEF");
  // The six mark letters count against the maximum length: a limit of 8 leaves "EFBBBF" plus "AB".
  EXPECT_EQ(shortOne.Text(), u"EFBBBFAB");
  // No template: nothing.
  CKeyHuemasterBiDi bare(*MakeNote(u"*~ZQSimulation", nullptr, nullptr, 8));
  bare.SetFromText(&soup, nullptr, nullptr, u"x");
  // The base note would emit "%%EmptyOption" here; this class emits nothing without a template.
  EXPECT_EQ(CodeA(bare), "");
}

TEST_F(NoteTest, HueMasterNarrowsByLowBytes) {
  const CKeyHuemasterBiDi setting(*MakeNote(u"*~ZQRGBOverride", nullptr, nullptr, 8));
  // Each unit is narrowed to its low byte: é gives E9, Ł (U+0141) gives 41 and U+FEFF gives FF,
  // followed by a NUL.
  const std::unique_ptr<char[]> narrow = setting.ToNarrow(u"A\u00E9\u0141\uFEFF");
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(std::string(narrow.get(), 5), std::string("A\xE9\x41\xFF\0", 5));
  EXPECT_EQ(setting.ToNarrow(nullptr), nullptr);
  // The base converts with the ANSI code page.
  const std::unique_ptr<char[]> ansi = MakeNote(u"*K", nullptr, nullptr, 8)->ToNarrow(u"A\u00E9");
  EXPECT_EQ(std::string(ansi.get()), "A\xE9");
}

}  // namespace
