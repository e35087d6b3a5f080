// The keyword table: its rows by class and case-insensitive look-up.
#include "ppd/keyword_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/ascii_fold.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::Utf8;

// Besides the tally per class, each row must start with '*', have an id between 0 and
// kKeywordSlots (both excluded), stay unique after ASCII folding, and follow the row before it in
// strictly ascending folded order.
TEST(KeywordTable, RowsPerClass) {
  using Class = std::tuple<int, int, int, int>;  // repeat, form, needsOption, group
  const std::map<Class, int> expected = {
      {{0, 2, 0, 0}, 63}, {{0, 2, 1, 0}, 7},  {{0, 3, 0, 0}, 68}, {{0, 5, 1, 0}, 48},
      {{1, 1, 0, 0}, 1},  {{1, 2, 0, 0}, 11}, {{1, 2, 1, 0}, 4},  {{1, 3, 0, 0}, 1},
      {{1, 5, 1, 0}, 1},  {{1, 6, 0, 0}, 6},  {{1, 7, 1, 0}, 3},  {{2, 2, 0, 0}, 6},
      {{2, 3, 0, 0}, 10}, {{2, 5, 1, 0}, 4},  {{0, 2, 0, 2}, 1},  {{0, 3, 0, 2}, 1},
      {{0, 5, 1, 2}, 1},  {{0, 2, 0, 5}, 8},  {{0, 3, 0, 5}, 6},  {{0, 5, 1, 5}, 8},
      {{1, 2, 1, 5}, 1},  {{1, 2, 1, 6}, 1},  {{1, 7, 1, 6}, 3},  {{1, 6, 0, 7}, 2},
  };
  std::map<Class, int> counted;
  std::set<std::u16string> folded;
  const KeywordRow* rows = CPPDStmtInfo::Rows();
  for (size_t i = 0; i < kKeywordRows; ++i) {
    const KeywordRow& row = rows[i];
    ASSERT_FALSE(row.keyword.empty());
    EXPECT_EQ(row.keyword[0], u'*');
    EXPECT_GT(row.id, 0);
    EXPECT_LT(row.id, kKeywordSlots);
    ++counted[{row.repeat, row.form, row.needsOption, row.group}];
    std::u16string key(row.keyword);
    // A folded copy is stored, so two keywords that differ only in the case of A to Z count as a
    // duplicate.
    for (char16_t& c : key) c = FoldAtoZ(c);
    EXPECT_TRUE(folded.insert(key).second) << Utf8(row.keyword) << " twice";
    if (i > 0) {
      EXPECT_LT(CompareFoldingAtoZ(rows[i - 1].keyword, row.keyword), 0);
    }
  }
  EXPECT_EQ(counted, expected);
}

// The look-up ignores case; *Range and *QRVRange find rows with the same id 258, and a prefix, a
// longer name, a name without '*' or an empty string finds no row.
TEST(KeywordTable, LookUp) {
  const struct {
    std::u16string keyword;
    int id;  // -1: no row
  } cases[] = {
      {u"*OpenUI", 2},
      {u"*openui", 2},
      {u"*OPENUI", 2},
      {u"*StringSoup", 266},
      {u"*MixedMedia", 267},
      {u"*DefaultPageSize", 110},
      {u"*DefaultFooBar", -1},
      {u"*Range", 258},
      {u"*QRVRange", 258},
      {u"*JobNote", 261},
      {u"*QRVJobNote", 261},
      {u"*StartEmulator_emulatorOption", 59},
      {u"*?PageSize", 111},
      {u"*PPD-Adobe", 1},
      {u"*1284DeviceID", 37},
      {u"*PageSiz", -1},
      {u"*PageSizeX", -1},
      {u"PageSize", -1},
      {u"", -1},
  };
  const CPPDStmtInfo info;
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.keyword));
    const KeywordRow* row = info.FindKeyword(c.keyword);
    EXPECT_EQ(row ? row->id : -1, c.id);
  }
  // Every row is found by its own keyword, in either case, and a keyword one character
  // longer or shorter finds another row or none.
  const KeywordRow* rows = CPPDStmtInfo::Rows();
  for (size_t i = 0; i < kKeywordRows; ++i) {
    const std::u16string keyword(rows[i].keyword);
    SCOPED_TRACE(Utf8(keyword));
    EXPECT_EQ(info.FindKeyword(keyword), &rows[i]);
    std::u16string upper = keyword;
    // Only a to z are raised by 32, for example 'a' (97) to 'A' (65), so other characters stay as
    // they are.
    for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    EXPECT_EQ(info.FindKeyword(upper), &rows[i]);
    // EXPECT_NE is used instead of a null check because a keyword one character longer or shorter
    // can be another row's keyword.
    EXPECT_NE(info.FindKeyword(keyword + u"x"), &rows[i]);
    EXPECT_NE(info.FindKeyword(keyword.substr(0, keyword.size() - 1)), &rows[i]);
  }
  EXPECT_EQ(info.FindKeyword(u"*StartEmulator_emulatorOptionX"), nullptr);  // past the longest

  // A lower-case name finds a row whose group is 7 and form is 6, the class {1, 6, 0, 7} counted
  // in the tally above.
  const KeywordRow* group = info.FindKeyword(u"*qrvflags");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->group, 7);
  EXPECT_EQ(group->form, 6);
}

TEST(KeywordTable, FindStatementUsesTheRawKeyword) {
  CPPDStmt statement;
  statement.rawKeyword = u"*DefaultResolution";
  statement.keyword = u"*Resolution";
  // FindStatement looks up rawKeyword, so "*DefaultResolution" gives id 72 even though keyword
  // holds "*Resolution".
  const KeywordRow* row = CPPDStmtInfo().FindStatement(statement);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->id, 72);
}

}  // namespace
