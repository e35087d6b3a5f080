// The text type of statements: views of parsed lines, or copies of assigned texts.
#include <gtest/gtest.h>

#include <memory_resource>
#include <string>
#include <string_view>

#include "ppd/statement.h"

namespace {

using PPDParser::CPPDStmt;
using PPDParser::StatementText;

TEST(StatementText, AssignedTextsAreCopiedAndOutliveTheirSource) {
  StatementText text;
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text, u"");
  {
    std::u16string source = u"a text longer than a small-string buffer";
    text = source;
    source.assign(source.size(), u'x');
  }
  EXPECT_EQ(text, u"a text longer than a small-string buffer");
  text = std::u16string(u"shorter");  // replaced, the old copy released (ASan checks)
  EXPECT_EQ(text, u"shorter");
  text = std::u16string_view();
  EXPECT_TRUE(text.empty());

  StatementText copy(text);
  text = u"original";
  copy = text;
  text = u"changed";
  EXPECT_EQ(copy, u"original");
  EXPECT_FALSE(copy == text);
  text = u"original";
  EXPECT_TRUE(copy == text);  // two texts compare by their characters
  EXPECT_NE(copy.data(), text.data());
  EXPECT_EQ(std::u16string_view(copy).size(), 8u);
}

TEST(StatementText, ReferShowsTheCharactersWithoutCopying) {
  const std::u16string line = u"*PageSize A4: \"code\"";
  StatementText text;
  text = u"owned first";
  text.Refer(std::u16string_view(line).substr(10, 2));
  EXPECT_EQ(text.data(), line.data() + 10);
  EXPECT_EQ(text, u"A4");
  text = text.View();  // its own characters, copied before the view is let go
  EXPECT_EQ(text, u"A4");
  EXPECT_NE(text.data(), line.data() + 10);
}

TEST(StatementText, CopiesGoToTheGivenMemory) {
  std::pmr::monotonic_buffer_resource memory;
  CPPDStmt statement(&memory);
  statement.value = u"in the given memory";
  statement.option = u"A4";
  EXPECT_EQ(statement.value, u"in the given memory");
  EXPECT_TRUE(statement.HasOption());
  const CPPDStmt copy = statement;  // owns its texts in the default memory
  statement.value = u"replaced";
  EXPECT_EQ(copy.value, u"in the given memory");
}

}  // namespace
