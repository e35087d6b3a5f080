/*
 * Tests the one-line job comments that NoteJobComment and a note's GetJobCommentA/W build for a
 * key and its value. Every call is made twice: first with a null buffer and zero capacity to learn
 * the size, then with a buffer of exactly that size. A size of zero means no line. The key's own
 * parameters, set through SetFlags, can choose a fixed secure-print line that replaces the comment
 * template. Otherwise each template placeholder is filled with the value. The code page decides
 * the bytes of the narrow line, and a value holding a line break gives no line at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/job_comments.h"
#include "features/key_note_setting.h"
#include "tests/features/record_builder.h"
#include "tests/features/setting_fixture.h"

namespace {

// Adds narrow and wide helpers that run the size-then-write protocol against the soup and context
// shared through SettingFixture.
class JobComment : public SettingFixture {
 protected:
  // The narrow line of key `keyword` valued `value`, or "<none>".
  std::string LineA(const char16_t* keyword, std::u16string_view value,
                    const char16_t* commentTemplate = nullptr, uint32_t valuePage = 1252) {
    const SoupSlotID key = soup.Intern(keyword);
    const SoupSlotID templ = commentTemplate ? soup.Intern(commentTemplate) : kNoSlot;
    // A null buffer with zero capacity asks only for the size, and the cast selects the narrow
    // overload. The size counts the terminating NUL: "%%DeptPassword: Sales" has 21 characters and
    // a size of 22.
    const uint32_t size =
        NoteJobComment(&context, key, value, templ, valuePage, static_cast<char*>(nullptr), 0);
    if (size == 0) return "<none>";
    // The '#' fill shows whether the NUL was written; std::string(line.c_str()) then keeps only
    // the text before it.
    std::string line(size, '#');
    const uint32_t written =
        NoteJobComment(&context, key, value, templ, valuePage, line.data(), size);
    // A write that returns a different count than the query is reported with that count, so the
    // mismatch shows up in the failed expectation.
    if (written != size) return "<size " + std::to_string(written) + ">";
    return std::string(line.c_str());
  }

  // The wide twin of LineA, with the code page fixed at 1252; failures collapse into "<failed>"
  // instead of a count.
  std::u16string LineW(const char16_t* keyword, std::u16string_view value,
                       const char16_t* commentTemplate = nullptr) {
    const SoupSlotID key = soup.Intern(keyword);
    const SoupSlotID templ = commentTemplate ? soup.Intern(commentTemplate) : kNoSlot;
    const uint32_t size =
        NoteJobComment(&context, key, value, templ, 1252, static_cast<char16_t*>(nullptr), 0);
    if (size == 0) return u"<none>";
    std::u16string line(size, u'#');
    if (NoteJobComment(&context, key, value, templ, 1252, line.data(), size) != size) {
      return u"<failed>";
    }
    return std::u16string(line.c_str());
  }
};

// Rows as the expectations show them. SecPrint gives the fixed secure-print line, but only for a
// non-empty value. Member and TimeToPrint give their own prefixed line even for an empty value.
// Resume takes precedence over TimeToPrint.
TEST_F(JobComment, SecurePrintParametersChooseTheLine) {
  struct Case {
    const char16_t* flags;
    const char16_t* value;
    const char* expected;
  };
  for (const Case& c : {
           Case{u"SecPrint", u"1234", "%% @@DEV=SECUREPRINT"},
           Case{u"SecPrint", u"", "<none>"},
           Case{u"Member|SecPrint", u"42", "%% @@DEV=SECUREPRINT"},  // first row wins
           Case{u"Member|SecPrint", u"", "<none>"},
           Case{u"Member", u"Sales", "%%DeptPassword: Sales"},
           Case{u"Member", u"", "%%DeptPassword: "},
           Case{u"Resume", u"7", "%%PersPassword: 7"},
           Case{u"Resume|TimeToPrint", u"7", "%%PersPassword: 7"},
           Case{u"TimeToPrint", u"22:30", "%%QRVPrintTime: 22:30"},
           Case{u"TimeToPrint", u"", "%%QRVPrintTime: "},
       }) {
    // Flags are set anew for each row. The "Member" row after "Member|SecPrint" expects no
    // secure-print line, so flags from an earlier row must not linger.
    SetFlags(u"*ZQAccount", c.flags, false);
    // The row's line replaces the PPD's comment template.
    EXPECT_EQ(LineA(u"*ZQAccount", c.value, u"%%Account: <*ZQAccount>"), c.expected)
        << Narrow(c.flags) << " / " << Narrow(c.value);
  }
}

// The same flag placed under "*PPXFlags" leaves the key as if it had none. Without a template
// there is no line; with one, the template is filled.
TEST_F(JobComment, OnlyTheKeysOwnParametersCount) {
  SetFlags(u"*ZQAccount", u"Member", true);  // under "*PPXFlags", not the key's own
  EXPECT_EQ(LineA(u"*ZQAccount", u"Sales"), "<none>");
  EXPECT_EQ(LineA(u"*ZQAccount", u"Sales", u"%%Account: <*ZQAccount>"), "%%Account: Sales");
}

TEST_F(JobComment, CommentTemplateTakesTheValueAsItIs) {
  // Every placeholder is replaced by the raw value. Unlike the feature code, the parentheses here
  // are not escaped.
  EXPECT_EQ(LineA(u"*ZQJobName", u"Report (v2)", u"%%Title: <*ZQJobName> [<*ZQJobName>]"),
            "%%Title: Report (v2) [Report (v2)]");
  // Without a parameter and a value the template is filled with nothing.
  EXPECT_EQ(LineA(u"*ZQJobName", u"", u"%%Title: <*ZQJobName>"), "%%Title: ");
  // With neither a template nor a secure-print parameter, nothing is written.
  EXPECT_EQ(LineA(u"*ZQJobName", u"x"), "<none>");
  EXPECT_EQ(LineW(u"*ZQJobName", u"Caf\u00E9", u"%%Title: <*ZQJobName>"), u"%%Title: Caf\u00E9");
  SetFlags(u"*ZQAccount", u"Member", false);
  EXPECT_EQ(LineW(u"*ZQAccount", u"Sales"), u"%%DeptPassword: Sales");
}

// For "*ZQFor", ü goes out as UTF-8 (C3 BC) even with code page 1252. "*ZQUser" follows the given
// code page: 1252 gives the single byte FC, and 65001 gives UTF-8.
TEST_F(JobComment, OwnersNameIsWrittenInUtf8) {
  const char16_t* value = u"J\u00FCrgen";
  EXPECT_EQ(LineA(u"*ZQFor", value, u"%%For: <*ZQFor>"), "%%For: J\xC3\xBCrgen");
  EXPECT_EQ(LineA(u"*ZQUser", value, u"%%For: <*ZQUser>"), "%%For: J\xFCrgen");
  // The note's own output code page applies to other keys.
  EXPECT_EQ(LineA(u"*ZQUser", value, u"%%For: <*ZQUser>", 65001), "%%For: J\xC3\xBCrgen");
}

// Both paths, the secure-print row and the template, refuse a value holding CR LF or a lone LF.
TEST_F(JobComment, LineBreakInTheValueGivesNoLine) {
  SetFlags(u"*ZQAccount", u"Member", false);
  EXPECT_EQ(LineA(u"*ZQAccount", u"a\r\nshowpage"), "<none>");
  EXPECT_EQ(LineA(u"*ZQFor", u"a\nerasepage", u"%%For: <*ZQFor>"), "<none>");
}

TEST_F(JobComment, NoKeyNoContextOrSmallBuffer) {
  SetFlags(u"*ZQAccount", u"Member", false);
  const SoupSlotID key = soup.Intern(u"*ZQAccount");
  // A null context, or kNoSlot as the key, yields 0 already at the size query.
  EXPECT_EQ(NoteJobComment(nullptr, key, u"v", kNoSlot, 1252, static_cast<char*>(nullptr), 0), 0u);
  EXPECT_EQ(NoteJobComment(&context, kNoSlot, u"v", kNoSlot, 1252, static_cast<char*>(nullptr), 0),
            0u);
  const uint32_t size =
      NoteJobComment(&context, key, u"Sales", kNoSlot, 1252, static_cast<char*>(nullptr), 0);
  ASSERT_EQ(size, 22u);
  std::string line(size, '#');
  // A buffer one unit short returns 0; its last byte still holds '#', so nothing was written
  // there.
  EXPECT_EQ(NoteJobComment(&context, key, u"Sales", kNoSlot, 1252, line.data(), size - 1), 0u);
  EXPECT_EQ(line.back(), '#');
}

TEST_F(JobComment, NoteWritesItsLineAndNoFeatureCodeForTimeToPrint) {
  SetFlags(u"*ZQPrintTime", u"TimeToPrint", false);
  // NoteRecord takes the key, the feature template, the default text and the maximum length, in
  // that order. The default text "22:30" becomes the note's value.
  const std::vector<uint8_t> record =
      NoteRecord(soup.Intern(u"*ZQPrintTime"), soup.Intern(u"(<*ZQPrintTime>) settime"),
                 soup.Intern(u"22:30"), 16);
  const auto note = CKeyNoteSetting::Create(&soup, record.data());
  ASSERT_NE(note, nullptr);
  // TimeToPrint suppresses the feature block but still gives the job-comment line, in both widths.
  EXPECT_EQ(CodeA(*note), "");
  const uint32_t size = note->GetJobCommentA(&context, nullptr, 0);
  std::string line(size, '#');
  ASSERT_EQ(note->GetJobCommentA(&context, line.data(), size), size);
  EXPECT_EQ(std::string(line.c_str()), "%%QRVPrintTime: 22:30");
  std::u16string wide(note->GetJobCommentW(&context, nullptr, 0), u'#');
  ASSERT_EQ(note->GetJobCommentW(&context, wide.data(), static_cast<uint32_t>(wide.size())),
            wide.size());
  EXPECT_EQ(std::u16string(wide.c_str()), u"%%QRVPrintTime: 22:30");
  EXPECT_EQ(note->GetJobCommentA(nullptr, nullptr, 0), 0u);
}

TEST_F(JobComment, NoteOfAUtf8KeyWritesItsValueInUtf8) {
  // "*QRVSpecialOption" "*ZQUTF8_Version" 3 and the key's "UTF8" parameter.
  const SoupSlotID special = soup.Intern(u"*QRVSpecialOption");
  // Enters "*ZQUTF8_Version" with the value "3" as a child option of "*QRVSpecialOption". Together
  // with the key's own "UTF8" parameter, this makes é go out as C3 A9.
  const FakeSetting version(special, soup.Intern(u"*ZQUTF8_Version"));
  forest.AddChild(special, COptData(&version, kNoSlot, soup.Intern(u"3"), kNoSlot));
  SetFlags(u"*ZQDept", u"UTF8", false);
  const std::vector<uint8_t> record =
      NoteRecord(soup.Intern(u"*ZQDept"), kNoSlot, soup.Intern(u"Caf\u00E9"), 16,
                 soup.Intern(u"%%Dept: <*ZQDept>"));
  const auto note = CKeyNoteSetting::Create(&soup, record.data());
  ASSERT_NE(note, nullptr);
  std::string line(note->GetJobCommentA(&context, nullptr, 0), '#');
  ASSERT_FALSE(line.empty());
  ASSERT_EQ(note->GetJobCommentA(&context, line.data(), static_cast<uint32_t>(line.size())),
            line.size());
  EXPECT_EQ(std::string(line.c_str()), "%%Dept: Caf\xC3\xA9");
}

}  // namespace
