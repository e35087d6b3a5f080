// The statement parser: line syntax, "*%" prefixes, value forms, validation, includes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppd/hex_decode.h"
#include "ppd/ppd_settings.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::ParseText;
using ppd_test::ScratchDir;
using ppd_test::U;
using ppd_test::Utf8;

// Collects the raw keyword of every parsed statement in order, as UTF-8, so a test can compare the
// whole sequence against one vector and read it when the comparison fails.
std::vector<std::string> RawKeywords(const CPPDSettings& settings) {
  std::vector<std::string> keywords;
  for (const auto& s : settings.statements) keywords.push_back(Utf8(s->rawKeyword));
  return keywords;
}

// One row of the table below: the line as written and each field its single statement must have.
// form, modifier, group and valueCount are compared as plain numbers, and keywordId is -1 wherever
// the keyword has no row in the keyword table, as for every made-up *MyKey.
struct StatementCase {
  std::string line;
  std::u16string rawKeyword, keyword, option, optionTranslation, value, valueTranslation;
  int form, modifier, group, valueCount, keywordId;
};

// The rows show a quoted value taking form 3 with no option and form 5 after an option. A range
// tuple takes form 7 only when an option is present, and valueCount 2 whether or not there is one.
// A line with an option but no colon falls back to form 0 and loses its option.
TEST(Parser, StatementFieldsOfOneLine) {
  // clang-format off
  const std::vector<StatementCase> cases = {
    // "*%" prefixes: rewritten, and their group unless the keyword has its own
    {"*%PS_DefaultResolution: 600dpi", u"*DefaultResolution", u"*Resolution", u"", u"", u"600dpi", u"", 2, 1, 5, 1, 72},
    {"*%PS_MyKey: on", u"*MyKey", u"*MyKey", u"", u"", u"on", u"", 2, 0, 4, 1, -1},
    {"*%DM_DefaultMyKey: on", u"*DefaultMyKey", u"*MyKey", u"", u"", u"on", u"", 2, 1, 4, 1, -1},
    {"*%DM_MyKey On: \"x\"", u"*MyKey", u"*MyKey", u"On", u"", u"x", u"", 5, 0, 4, 1, -1},
    {"*%QRVUI_MyKey A/Alpha: \"code\"", u"*MyKey", u"*MyKey", u"A", u"Alpha", u"code", u"", 5, 0, 6, 1, -1},
    {"*%QRVUI_DefaultMyKey: A", u"*DefaultMyKey", u"*MyKey", u"", u"", u"A", u"", 2, 1, 6, 1, -1},
    {"*%QRVNONUI_DefaultMyKey: A", u"*DefaultMyKey", u"*MyKey", u"", u"", u"A", u"", 2, 1, 7, 1, -1},
    {"*%QRVNONUI_Duplex None: \"\"", u"*Duplex", u"*Duplex", u"None", u"", u"", u"", 5, 0, 5, 1, 155},
    {"*%Range Darkness/Dark: (0;10;1;5;0):\"%d sd\"", u"*Range", u"*Range", u"Darkness", u"Dark", u"(0;10;1;5;0):%d sd", u"", 7, 0, 0, 2, 258},
    {"*%UnitRange U: (1;2):\"t\"", u"*UnitRange", u"*UnitRange", u"U", u"", u"(1;2):t", u"", 7, 0, 0, 2, 259},
    {"*%FloatRange F: (0.5;1.5):\"t\"", u"*FloatRange", u"*FloatRange", u"F", u"", u"(0.5;1.5):t", u"", 7, 0, 0, 2, 260},
    {"*%JobNote Note/Note: 32:%s", u"*JobNote", u"*JobNote", u"Note", u"Note", u"32:%s", u"", 2, 0, 0, 1, 261},
    {"*%MixedMedia MM/Mixed: 1;2:text", u"*MixedMedia", u"*MixedMedia", u"MM", u"Mixed", u"1;2:text", u"", 2, 0, 0, 1, 267},
    {"*%Something: x", u"*Something", u"*Something", u"", u"", u"x", u"", 2, 0, 7, 1, -1},
    {"*%ps_MyKey: x", u"*ps_MyKey", u"*ps_MyKey", u"", u"", u"x", u"", 2, 0, 7, 1, -1},
    // raw values (form 6)
    {"*QRVKey: raw text", u"*QRVKey", u"*QRVKey", u"", u"", u" raw text", u"", 6, 0, 0, 1, 248},
    {"*QRVFlags", u"*QRVFlags", u"*QRVFlags", u"", u"", u"", u"", 6, 0, 7, 1, 253},
    {"*QRVGroup Foo bar", u"*QRVGroup", u"*QRVGroup", u"", u"", u"Foo bar", u"", 6, 0, 7, 1, 254},
    // forms 0 and 1
    {"*End", u"*End", u"*End", u"", u"", u"", u"", 1, 0, 0, 0, 14},
    {"*MyKey:", u"*MyKey", u"*MyKey", u"", u"", u"", u"", 0, 0, 0, 0, -1},
    {"*MyKey:   ", u"*MyKey", u"*MyKey", u"", u"", u"", u"", 0, 0, 0, 0, -1},
    {"*MyKey Opt:", u"*MyKey", u"*MyKey", u"Opt", u"", u"", u"", 1, 0, 0, 0, -1},
    {"*MyKey Opt: ", u"*MyKey", u"*MyKey", u"Opt", u"", u"", u"", 0, 0, 0, 0, -1},
    {"*MyKey Opt", u"*MyKey", u"*MyKey", u"", u"", u"", u"", 0, 0, 0, 0, -1},
    {"*MyKey Opt/Trans text", u"*MyKey", u"*MyKey", u"", u"", u"", u"", 0, 0, 0, 0, -1},
    {"*MyKey\tOpt: v", u"*MyKey", u"*MyKey", u"Opt", u"", u"v", u"", 2, 0, 0, 1, -1},
    // text, translation, symbol, quoted
    {"*OpenUI *PageSize/Page Size: PickOne", u"*OpenUI", u"*OpenUI", u"*PageSize", u"Page Size", u"PickOne", u"", 2, 0, 5, 1, 2},
    {"*MyKey: text/Translated text", u"*MyKey", u"*MyKey", u"", u"", u"text", u"Translated text", 2, 0, 0, 1, -1},
    {"*MyKey: ^SymbolName", u"*MyKey", u"*MyKey", u"", u"", u"SymbolName", u"", 4, 0, 0, 1, -1},
    {"*NickName: \"Name\"", u"*NickName", u"*NickName", u"", u"", u"Name", u"", 3, 0, 0, 1, 21},
    {"*MyKey Opt: \"inv\"  /Trans", u"*MyKey", u"*MyKey", u"Opt", u"", u"inv", u"Trans", 5, 0, 0, 1, -1},
    {"*?PageSize: \"save\"", u"*?PageSize", u"*PageSize", u"", u"", u"save", u"", 5, 2, 0, 1, 111},
    {"*ParamCustomPageSize Width: 1 points 72 1008", u"*ParamCustomPageSize", u"*CustomPageSize", u"Width", u"", u"1 points 72 1008", u"", 2, 3, 0, 1, 131},
    // hexadecimal substrings in option keywords and translations (code page 1252)
    {"*PageSize A<34>/A<34> <e9>t<E9>: \"<</PageSize[595 842]>>\"", u"*PageSize", u"*PageSize", u"A4", u"A4 \u00e9t\u00e9", u"<</PageSize[595 842]>>", u"", 5, 0, 0, 1, 109},
    {"*MyKey K/<41 4a>x<4>y<7a: v", u"*MyKey", u"*MyKey", u"K", u"AJxyz", u"v", u"", 2, 0, 0, 1, -1},
    // keywords match the table without regard to case; modifier prefixes do not
    {"*openui *InputSlot: PickOne", u"*openui", u"*openui", u"*InputSlot", u"", u"PickOne", u"", 2, 0, 5, 1, 2},
    {"*defaultPageSize: A4", u"*defaultPageSize", u"*defaultPageSize", u"", u"", u"A4", u"", 2, 0, 0, 1, 110},
    // ranges
    {"*QRVRange Copies/Copies: (1;999;1;1;0):\"%d\"", u"*QRVRange", u"*QRVRange", u"Copies", u"Copies", u"(1;999;1;1;0):%d", u"", 7, 0, 6, 2, 258},
    {"*Range: (1;2):\"t\"", u"*Range", u"*Range", u"", u"", u"(1;2):t", u"", 3, 0, 0, 2, 258},
    // a tuple without a colon runs through the line break
    {"*Range R: (1;2)", u"*Range", u"*Range", u"R", u"", u"(1;2)\r", u"", 0, 0, 0, 1, 258},
  };
  // clang-format on
  for (const StatementCase& c : cases) {
    // Each line is parsed as a whole source of its own with a CRLF appended, so its only statement
    // must start at byte 0. Fields go through Utf8 so a failing comparison prints readable text.
    SCOPED_TRACE(c.line);
    const auto settings = ParseText(c.line + "\r\n");
    ASSERT_EQ(settings->statements.size(), 1u);
    const CPPDStmt& s = *settings->statements[0];
    EXPECT_EQ(Utf8(s.rawKeyword), Utf8(c.rawKeyword));
    EXPECT_EQ(Utf8(s.keyword), Utf8(c.keyword));
    EXPECT_EQ(Utf8(s.option), Utf8(c.option));
    EXPECT_EQ(Utf8(s.optionTranslation), Utf8(c.optionTranslation));
    EXPECT_EQ(Utf8(s.value), Utf8(c.value));
    EXPECT_EQ(Utf8(s.valueTranslation), Utf8(c.valueTranslation));
    EXPECT_EQ(s.valueForm, c.form);
    EXPECT_EQ(s.modifier, c.modifier);
    EXPECT_EQ(s.group, c.group);
    EXPECT_EQ(s.valueCount, c.valueCount);
    EXPECT_EQ(s.KeywordId(), c.keywordId);
    EXPECT_EQ(s.position, 0);
  }
}

// A "*%" followed by a space, a tab or nothing is a comment. A lone "*", a line whose first byte
// is not "*" (a leading space or a "%" first), and an empty line also yield no statement.
TEST(Parser, LinesThatAreNoStatements) {
  for (const char* text : {"*% a comment", "*%", "*%\ttab comment", "*", "no star", "",
                           " *Indented: x", "%*MyKey: x"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ParseText(std::string(text) + "\n")->statements.empty());
  }
}

TEST(Parser, PositionIsTheByteOffsetOfTheLine) {
  const auto settings = ParseText("*A: x\r\n*% comment\r\n\r\n*B: \"1\n2\"\n*C: y");
  ASSERT_EQ(settings->statements.size(), 3u);
  EXPECT_EQ(settings->statements[0]->position, 0);
  EXPECT_EQ(settings->statements[1]->position, 21);
  EXPECT_EQ(settings->statements[2]->position, 31);
}

// The quote spans one CRLF and one LF, and both stay in the value byte for byte. valueCount counts
// the three lines the value covers, the translation after the closing quote is still read, and
// parsing resumes at *Next.
TEST(Parser, AQuotedValueKeepsItsInnerLineBreaks) {
  const auto settings = ParseText("*MyKey: \"one\r\ntwo\nthree\" /Tr\r\n*Next: x\r\n");
  ASSERT_EQ(settings->statements.size(), 2u);
  const CPPDStmt& s = *settings->statements[0];
  EXPECT_EQ(s.value, u"one\r\ntwo\nthree");
  EXPECT_EQ(s.valueCount, 3);
  EXPECT_EQ(s.valueForm, kFormQuoted);
  EXPECT_EQ(s.valueTranslation, u"Tr");
  EXPECT_EQ(settings->statements[1]->rawKeyword, u"*Next");
}

// Statement texts refer to the lines they were read from; values of many lines run across
// the blocks those lines are kept in, one value being larger than a block.
TEST(Parser, TextsOfManyLongStatementsStayIntact) {
  struct Expected {
    std::u16string option, value, translation;
  };
  std::string text;
  std::vector<Expected> expected;
  // Forty statements of 30 to 69 lines each, except one of 400 lines. Each line is 150 to 239
  // bytes, under the 255-byte line limit, and the line ends alternate between LF and CRLF. Each
  // statement is followed by a comment and a short statement, so kept and skipped lines interleave
  // throughout.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Opt" + std::to_string(i);
    const size_t lines = i == 17 ? 400 : 30 + static_cast<size_t>(i);
    std::string value;
    for (size_t line = 0; line < lines; ++line) {
      value +=
          std::string(150 + (line + static_cast<size_t>(i)) % 90, static_cast<char>('a' + i % 26));
      value += line % 2 ? "\r\n" : "\n";
    }
    value += "end" + std::to_string(i);
    text += "*Key " + name + "/T<41>" + std::to_string(i) + ": \"" + value + "\" /Tr" +
            std::to_string(i) + "\n";
    text += "*% a comment line between\n*Short: x\n";
    expected.push_back({U(name), U(value), U("Tr" + std::to_string(i))});
  }
  const auto settings = ParseText(text);
  // Each long statement sits at an even index with its short follower right after it; the comment
  // lines add nothing.
  ASSERT_EQ(settings->statements.size(), 2 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const CPPDStmt& s = *settings->statements[2 * i];
    EXPECT_EQ(s.option, expected[i].option);
    EXPECT_EQ(s.optionTranslation, U("TA" + std::to_string(i)));
    EXPECT_TRUE(s.value == expected[i].value);  // long: no printing on failure
    EXPECT_EQ(s.valueTranslation, expected[i].translation);
    EXPECT_EQ(settings->statements[2 * i + 1]->value, u"x");
  }
}

// The *pagesize line must share the *PageSize row because keywords match regardless of case.
// *PageSizeX merely starts with the same letters and must get -1. *PageSize lines come before and
// after both, so a row wrongly carried over from a neighbouring statement would show.
TEST(Parser, EachStatementGetsTheRowOfItsOwnKeyword) {
  // Runs of one keyword, broken by the same letters in another case and by a longer name.
  const auto settings = ParseText(
      "*PageSize A4: \"x\"\n*PageSize A5: \"y\"\n*pagesize A6: \"z\"\n"
      "*PageSizeX A7: \"w\"\n*PageSize A3: \"v\"\n*Font Courier: Standard\n");
  ASSERT_EQ(settings->statements.size(), 6u);
  std::vector<int> ids;
  for (const CPPDStmt* s : settings->statements) ids.push_back(s->KeywordId());
  // The expected ids are looked up in the keyword table instead of being written as fixed numbers.
  const int pageSize = CPPDStmtInfo().FindKeyword(u"*PageSize")->id;
  const int font = CPPDStmtInfo().FindKeyword(u"*Font")->id;
  EXPECT_EQ(ids, (std::vector<int>{pageSize, pageSize, pageSize, -1, pageSize, font}));
}

TEST(Parser, HowAFailedStatementEndsTheSourceAndWhere) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::vector<std::string> keywords;
    std::string findings;  // "FILE:LINE: message" lines
  };
  // 300 bytes exceeds the 255-byte line limit that the messages name.
  const std::string longLine(300, 'x');
  const std::vector<Case> cases = {
      {"quote open at the end of the data, reported where it opened",
       "*A: x\n*B: \"never closed\nmore\n",
       1,
       {"*A"},
       "test.ppd:2: warning: *B: the quoted value opened here is never closed and takes in the "
       "rest of "
       "the file; the statement is ignored\n"},
      {"over-long line inside a quoted value, reported at that line",
       "*A: x\n*B: \"v\nw\n" + longLine + "\n\"\n*C: y\n",
       0,
       {"*A"},
       "test.ppd:4: *B: line longer than 255 bytes inside the quoted value opened at line 2\n"},
      {"over-long line ends the source",
       "*A: x\n*Long: " + longLine + "\n*C: y\n",
       1,
       {"*A"},
       "test.ppd:2: warning: line longer than 255 bytes; the rest of the file is not read\n"},
      {"255 bytes are still a line",
       "*A: " + std::string(251, 'v') + "\n*C: y\n",
       1,
       {"*A", "*C"},
       ""},
  };
  // result is what LoadSource returned. The unclosed quote and the over-long plain line still give
  // 1 with a warning, but an over-long line inside a quoted value gives 0. In every failing case
  // the failing statement and all after it are absent. The last case is exactly 255 bytes, "*A: "
  // plus 251 characters, and reads normally.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    Diagnostics diagnostics;
    const auto settings = ParseText(c.text, &result, &diagnostics);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(RawKeywords(*settings), c.keywords);
    EXPECT_EQ(ppd_test::Findings(diagnostics), c.findings);
  }
}

// Real PPDs carry text after a closed quote; the value stands and the rest of the file is
// read, with a warning on the statement.
TEST(Parser, TextAfterAClosingQuoteIsIgnoredWithAWarning) {
  Diagnostics diagnostics;
  int result = -1;
  // Three kinds of trailing text: words after a quoted value, more text right after an empty
  // quote, and text after a range whose quote spans two lines. In each, the value keeps only what
  // lies inside the quotes.
  const auto settings = ParseText(
      "*Font Garamond-KursivHalbfett: \"(501.008)\" ExtendedRoman ROM\n"
      "*de.Key Opt/T: \"\"<< /Fold 2 >>\n"
      "*Range R: (1;2):\"multi\nline\" tail\n"
      "*C: y\n",
      &result, &diagnostics);
  // The warnings leave the load result at 1 and keep all four statements, *C included.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(RawKeywords(*settings), (std::vector<std::string>{"*Font", "*de.Key", "*Range", "*C"}));
  const CPPDStmt& font = *settings->statements[0];
  EXPECT_EQ(font.value, u"(501.008)");
  EXPECT_EQ(font.valueForm, kFormInvocation);
  EXPECT_TRUE(font.valueTranslation.empty());
  const CPPDStmt& key = *settings->statements[1];
  EXPECT_EQ(key.option, u"Opt");
  EXPECT_TRUE(key.value.empty());
  EXPECT_EQ(key.valueForm, kFormInvocation);
  EXPECT_EQ(settings->statements[2]->value, u"(1;2):multi\nline");
  EXPECT_EQ(settings->statements[2]->valueForm, kFormRange);
  EXPECT_EQ(ppd_test::Findings(diagnostics),
            "test.ppd:1: warning: *Font: text after the closing quote is ignored: "
            "'ExtendedRoman ROM'\n"
            "test.ppd:2: warning: *de.Key: text after the closing quote is ignored: "
            "'<< /Fold 2 >>'\n"
            "test.ppd:3: warning: *Range: text after the closing quote is ignored: 'tail'\n");
  // All three findings are of the syntax kind, not the include kind.
  for (const Diagnostic& d : diagnostics.all()) EXPECT_EQ(d.kind, Diagnostic::Kind::kSyntax);
}

// Each statement knows its line, counted over comments, blank lines, the lines of quoted
// values and every kind of line end.
TEST(Parser, StatementsKnowTheirLines) {
  const auto settings = ParseText("*A: x\r\n*% comment\r\r\n*B: \"1\n2\r3\"\n*C: y\r*D: z");
  std::vector<int> lines;
  for (const CPPDStmt* s : settings->statements) lines.push_back(s->line);
  EXPECT_EQ(lines, (std::vector<int>{1, 4, 7, 8}));
  // SourceName gives back the name the in-memory source was loaded under.
  for (const CPPDStmt* s : settings->statements) EXPECT_EQ(settings->SourceName(*s), u"test.ppd");
}

// Expected codes are 1 for the second *DefaultPageSize and 2 for the *PageSize with no option. The
// query and the unquoted *NickName get 3. A repeated *PageSize option, the repeated *UIConstraints
// and the repeated unknown keyword all stay 0.
TEST(Parser, ValidationMarksRepetitionsMissingOptionsAndFormMismatches) {
  const auto settings = ParseText(
      "*DefaultPageSize: A4\n"
      "*DefaultPageSize: Letter\n"
      "*PageSize A4: \"a\"\n"
      "*PageSize Letter: \"b\"\n"
      "*PageSize A4: \"c\"\n"
      "*PageSize: \"no option\"\n"
      "*?PageSize: \"query\"\n"
      "*NickName: Plain\n"
      "*UIConstraints: *A x *B y\n"
      "*UIConstraints: *A x *B y\n"
      "*Unknown: 1\n"
      "*Unknown: 2\n");
  std::vector<int> errors;
  for (const auto& s : settings->statements) errors.push_back(s->error);
  EXPECT_EQ(errors, (std::vector<int>{0, 1, 0, 0, 0, 2, 3, 3, 0, 0, 0, 0}));
}

TEST(Parser, ASecondSourceMarksOnceOnlyKeywordsOfTheFirstAsRepeated) {
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  (*sources)[u"main.ppd"] =
      "*NickName: \"Main\"\n*PageSize A4: \"a\"\n*OrderDependency: 10 AnySetup *PageSize\n";
  (*sources)[u"ext.ppd"] = "*ModelName: \"Ext\"\n*NickName: \"Ext\"\n";
  const ppd_test::MemoryPlugIn plugIn(sources);
  CPPDSettings settings(&plugIn);
  ASSERT_EQ(settings.LoadSource(u"main.ppd"), 1);
  for (const auto& s : settings.statements) EXPECT_EQ(s->error, kErrorNone);
  // Both sources load into one settings object. After the second load both *NickName statements
  // carry 1, the one from main.ppd included, although the first load left every statement
  // unmarked.
  ASSERT_EQ(settings.LoadSource(u"ext.ppd"), 1);
  std::vector<int> errors;
  for (const auto& s : settings.statements) errors.push_back(s->error);
  // *NickName (once only, no option) finds its own slot taken; *PageSize needs an option
  // and *OrderDependency may repeat.
  EXPECT_EQ(errors, (std::vector<int>{1, 0, 0, 0, 1}));
}

// inc.ppd is named without a directory and is found next to main.ppd. Its own include names a
// missing absolute path; that include is skipped with a warning, and *B2 after it is still read.
// No *Include statement appears in the resulting list.
TEST(Parser, IncludeReadsABareNameFromTheIncludingFilesDirectory) {
  ScratchDir dir;
  dir.Write("inc.ppd", "*B: 2\n*Include: \"/nonexistent/missing.ppd\"\n*B2: 3\n");
  const std::string main = dir.Write("main.ppd", "*A: 1\n*Include: \"inc.ppd\"\n*C: 4\n");
  Diagnostics diagnostics;
  CPPDSettings settings(nullptr, &diagnostics);
  ASSERT_EQ(settings.LoadSource(U(main)), 1);
  EXPECT_EQ(RawKeywords(settings), (std::vector<std::string>{"*A", "*B", "*B2", "*C"}));
  // The missing file is reported at the line of the include that names it.
  EXPECT_EQ(ppd_test::Findings(diagnostics),
            dir.Path("inc.ppd") +
                ":2: warning: *Include: included file '/nonexistent/missing.ppd' cannot be "
                "opened\n");
  EXPECT_EQ(diagnostics.all()[0].kind, Diagnostic::Kind::kInclude);
  // Statements know the file they came from.
  EXPECT_EQ(Utf8(settings.SourceName(*settings.statements[1])), dir.Path("inc.ppd"));
  EXPECT_EQ(settings.statements[1]->line, 1);
  EXPECT_EQ(Utf8(settings.SourceName(*settings.statements[3])), main);
  EXPECT_EQ(settings.statements[3]->line, 3);
}

// one.ppd is named by its full path. The bare two.ppd inside it resolves next to one.ppd in sub,
// so the two.ppd at the top of the scratch directory, holding *WrongTwo, is never read.
TEST(Parser, IncludeWithADirectoryStandsAsWritten) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Path("sub"));
  dir.Write("sub/one.ppd", "*One: 1\n*Include: \"two.ppd\"\n");
  dir.Write("sub/two.ppd", "*Two: 2\n");
  dir.Write("two.ppd", "*WrongTwo: 2\n");
  const std::string main =
      dir.Write("main.ppd", "*Main: 0\n*Include: \"" + dir.Path("sub/one.ppd") + "\"\n");
  CPPDSettings settings;
  ASSERT_EQ(settings.LoadSource(U(main)), 1);
  EXPECT_EQ(RawKeywords(settings), (std::vector<std::string>{"*Main", "*One", "*Two"}));
}

TEST(Parser, IncludeCyclesEnd) {
  ScratchDir dir;
  // self.ppd includes itself. The inner include is refused with a warning, and the outer file goes
  // on to *B.
  const std::string self = dir.Write("self.ppd", "*A: 1\n*Include: \"self.ppd\"\n*B: 2\n");
  dir.Write("a.ppd", "*A: 1\n*Include: \"b.ppd\"\n*A2: 1\n");
  dir.Write("b.ppd", "*B: 2\n*Include: \"a.ppd\"\n*B2: 2\n");
  {
    Diagnostics diagnostics;
    CPPDSettings settings(nullptr, &diagnostics);
    ASSERT_EQ(settings.LoadSource(U(self)), 1);
    EXPECT_EQ(RawKeywords(settings), (std::vector<std::string>{"*A", "*B"}));
    EXPECT_EQ(ppd_test::Findings(diagnostics),
              self +
                  ":2: warning: *Include: included file 'self.ppd' is already being read (an "
                  "include cycle)\n");
  }
  // In the two-file cycle a.ppd includes b.ppd, whose include of a.ppd is refused, so b's
  // statements land between *A and *A2.
  CPPDSettings settings;
  ASSERT_EQ(settings.LoadSource(U(dir.Path("a.ppd"))), 1);
  EXPECT_EQ(RawKeywords(settings), (std::vector<std::string>{"*A", "*B", "*B2", "*A2"}));
}

TEST(Parser, IncludesNestAtMostTheDepthLimit) {
  ScratchDir dir;
  const size_t files = kMaxIncludeDepth + 4;
  for (size_t i = 0; i < files; ++i) {
    dir.Write("f" + std::to_string(i) + ".ppd",
              "*K" + std::to_string(i) + ": x\n*Include: \"f" + std::to_string(i + 1) + ".ppd\"\n");
  }
  Diagnostics diagnostics;
  CPPDSettings settings(nullptr, &diagnostics);
  ASSERT_EQ(settings.LoadSource(U(dir.Path("f0.ppd"))), 1);
  EXPECT_EQ(settings.statements.size(), kMaxIncludeDepth + 1);
  EXPECT_EQ(Utf8(settings.statements.back()->rawKeyword), "*K" + std::to_string(kMaxIncludeDepth));
  const std::string deepest = "f" + std::to_string(kMaxIncludeDepth) + ".ppd";
  const std::string notRead = "f" + std::to_string(kMaxIncludeDepth + 1) + ".ppd";
  EXPECT_EQ(ppd_test::Findings(diagnostics),
            dir.Path(deepest) + ":2: warning: *Include: included file '" + notRead +
                "' is nested more than " + std::to_string(kMaxIncludeDepth) +
                " deep and is not read\n");
}

// Names that spell the same file differently escape the cycle check; the number of
// includes followed per load bounds the work all the same.
TEST(Parser, IncludesFollowedPerLoadAreBounded) {
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  std::string self;
  // The spellings grow by one slash each, "./self.ppd", ".//self.ppd" and so on, and every one
  // maps to the same text in the memory sources.
  for (int i = 0; i < 20; ++i) self += "*Include: \"./" + std::string(i, '/') + "self.ppd\"\n";
  (*sources)[u"self.ppd"] = self;
  for (int i = 0; i < 20; ++i) (*sources)[U("./" + std::string(i, '/') + "self.ppd")] = self;
  std::string many;
  // many.ppd names one.ppd kMaxIncludes + 10 times. Each include followed adds one *One, so the
  // statement count shows exactly where the bound stops.
  for (size_t i = 0; i < kMaxIncludes + 10; ++i) many += "*Include: \"one.ppd\"\n";
  (*sources)[u"many.ppd"] = many;
  (*sources)[u"one.ppd"] = "*One: 1\n";
  const ppd_test::MemoryPlugIn plugIn(sources);

  CPPDSettings settings(&plugIn);
  ASSERT_EQ(settings.LoadSource(u"self.ppd"), 1);
  // The load still returns 1, and since these files hold only includes, no statement is kept.
  EXPECT_TRUE(settings.statements.empty());
  ASSERT_EQ(settings.LoadSource(u"many.ppd"), 1);  // the count starts again with each load
  EXPECT_EQ(settings.statements.size(), kMaxIncludes);
}

TEST(Parser, AnIncludeWhosePathCannotBeFormedIsSkipped) {
  // A bare name joined to a deep directory no longer fits the path limit.
  const std::u16string directory(4000, u'd');
  const std::u16string name(200, u'n');
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  (*sources)[directory + u"/main.ppd"] = "*A: 1\n*Include: \"" + Utf8(name) + "\"\n*B: 2\n";
  (*sources)[directory + u"/" + name] = "*Included: 1\n";
  const ppd_test::MemoryPlugIn plugIn(sources);
  CPPDSettings settings(&plugIn);
  // The file under the joined name exists in the sources, so its absence from the result comes
  // from the path limit alone. The load still returns 1, and *B after the include is read.
  ASSERT_EQ(settings.LoadSource(directory + u"/main.ppd"), 1);
  EXPECT_EQ(RawKeywords(settings), (std::vector<std::string>{"*A", "*B"}));
}

// A source that cannot be opened still gives 1, with a warning that carries no line number.
TEST(Parser, AMissingSourceYieldsNothingAndNoFailure) {
  Diagnostics diagnostics;
  CPPDSettings settings(nullptr, &diagnostics);
  EXPECT_EQ(settings.LoadSource(u"/nonexistent/file.ppd"), 1);
  EXPECT_TRUE(settings.statements.empty());
  EXPECT_EQ(ppd_test::Findings(diagnostics), "/nonexistent/file.ppd: warning: cannot be opened\n");
}

// Each case decodes angle-bracket hexadecimal runs into bytes of the given code page, and text
// outside a run passes through as it is.
TEST(HexDecode, RunsBecomeBytesInTheCodePage) {
  struct Case {
    std::u16string text;
    uint32_t codePage;
    std::u16string decoded;
  };
  const std::vector<Case> cases = {
      {u"A<34>", 1252, u"A4"},
      {u"<48 65 6C6c 6F>", 1252, u"Hello"},
      {u"<4>x", 1252, u"x"},  // unpaired digit dropped, run yields nothing
      {u"<>", 1252, u""},
      {u"a<4g1>b", 1252, u"aAb"},  // non-digits inside a run are skipped
      {u"<41", 1252, u"A"},        // run to the end of the text
      {u"<80>", 1252, u"\u20ac"},  // the euro sign in 1252
      {u"<938C8B9E>", 932, u"\u6771\u4eac"},
      {u"plain >text", 1252, u"plain >text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    // The comparison is in UTF-8 so a failure prints the characters.
    EXPECT_EQ(Utf8(HexDecode(c.text, c.codePage)), Utf8(c.decoded));
  }
}

}  // namespace
