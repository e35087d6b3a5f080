// Runs with BIDI_ANSI_CODEPAGE=1251, so code page 3 is Cyrillic and can be told apart from
// UTF-8 and from the 1252 default.
#include "common/str_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a string of exactly count units, so embedded NULs and a counted terminator are compared
// too, which a C-string constructor would stop at.
template <typename Char>
std::basic_string<Char> Units(const Char* text, size_t count) {
  return std::basic_string<Char>(text, count);
}

// When length is 0, expected ends with the terminator, because Convert then counts it among the
// units it returns.
struct ToWideCase {
  const char* name;
  std::string source;
  size_t length;  // 0: up to and including the terminator
  bool detect;
  uint32_t codePage;
  std::u16string expected;  // the counted units
};

TEST(StrUtilToWide, ConvertsAndCounts) {
  // With detection on, a leading UTF-8 mark switches decoding to UTF-8 and is kept as U+FEFF.
  // Without detection, the same three bytes decode in the given code page as three characters.
  // Invalid UTF-8 bytes become U+FFFD.
  const std::vector<ToWideCase> cases = {
      {"mark selects UTF-8", "\xEF\xBB\xBF\x41", 0, true, 3, {0xFEFF, u'A', 0}},
      {"mark without detection stays ANSI",
       "\xEF\xBB\xBF",
       0,
       false,
       3,
       {u'\u043F', u'\u00BB', u'\u0457', 0}},
      {"ANSI code page is the setting", "\xDF\xE0", 0, true, 3, {u'\u042F', u'\u0430', 0}},
      {"explicit code page", "\x80", 0, false, 1252, {u'\u20AC', 0}},
      {"Japanese", "\x82\xA0\xB1", 0, false, 932, {u'\u3042', u'\uFF71', 0}},
      {"given length has no terminator", "abcdef", 3, false, 3, u"abc"},
      {"embedded NUL within length", std::string("a\0b", 3), 3, false, 3, {u'a', 0, u'b'}},
      {"bad UTF-8 becomes U+FFFD", "\xEF\xBB\xBF\xFF\x41", 0, true, 3, {0xFEFF, 0xFFFD, u'A', 0}},
      {"empty text is its terminator", "", 0, true, 3, {0}},
  };
  for (const ToWideCase& c : cases) {
    SCOPED_TRACE(c.name);
    StrUtil<char16_t, char> convert(c.codePage);
    // Returns the number of units converted: an empty source with length 0 gives 1, its
    // terminator, while "abcdef" with length 3 gives 3 and no terminator.
    const size_t count = convert.Convert(c.source.c_str(), c.length, c.detect);
    ASSERT_EQ(count, c.expected.size());
    EXPECT_EQ(Units(convert.result(), count), c.expected);
    // Even when the count excludes a terminator, the result must hold a NUL right after the
    // counted units.
    EXPECT_EQ(convert.result()[count], 0) << "one more NUL after the counted units";
  }
}

struct ToNarrowCase {
  const char* name;
  std::u16string source;
  size_t length;
  bool detect;
  std::string expected;
};

TEST(StrUtilToNarrow, ConvertsAndCounts) {
  using namespace std::string_literals;
  // A default-constructed narrowing object uses the ANSI code page setting, where characters it
  // cannot map become "?". With detection on, a mark anywhere in the text, not only at the start,
  // selects UTF-8 for the whole string.
  const std::vector<ToNarrowCase> cases = {
      {"no mark uses the ANSI code page", u"\u042F\u00E9", 0, true, "\xDF?\0"s},
      {"leading mark selects UTF-8", u"\uFEFFA\u00E9", 0, true,
       "\xEF\xBB\xBF"
       "A\xC3\xA9\0"s},
      {"mark anywhere selects UTF-8", u"A\uFEFF", 0, true, "A\xEF\xBB\xBF\0"s},
      {"mark ignored without detection", u"A\uFEFF", 0, false, "A?\0"s},
      {"given length keeps its last character", u"abcdef", 3, false, "abc"},
  };
  for (const ToNarrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    StrUtil<char, char16_t> convert;
    const size_t count = convert.Convert(c.source.c_str(), c.length, c.detect);
    ASSERT_EQ(count, c.expected.size());
    EXPECT_EQ(Units(convert.result(), count), c.expected);
    EXPECT_EQ(convert.result()[count], 0);
  }
}

// Same-type conversion is a copy. Without a length, it copies through the terminator and returns 4
// for "abc". With a length, it copies that many units and adds a NUL after them. The detect flag
// changes nothing for a narrow copy.
TEST(StrUtilCopy, CopiesGivenLengthOrThroughTerminator) {
  StrUtil<char16_t, char16_t> wide;
  ASSERT_EQ(wide.Convert(u"abc"), 4u);
  // Five units are read to show two NULs after "abc": the copied terminator and the extra one
  // after the counted units.
  EXPECT_EQ(Units(wide.result(), 5), std::u16string(u"abc\0\0", 5));
  ASSERT_EQ(wide.Convert(u"xyz", 2), 2u);
  EXPECT_EQ(std::u16string(wide.result()), u"xy");

  StrUtil<char, char> narrow;
  ASSERT_EQ(narrow.Convert(""), 1u);
  EXPECT_EQ(narrow.result()[0], '\0');
  ASSERT_EQ(narrow.Convert("hello", 4, true), 4u);
  EXPECT_STREQ(narrow.result(), "hell");
}

// A failed Convert returns 0 and keeps the previous result. A null source, or a code page the
// platform does not convert, both fail this way.
TEST(StrUtil, FailureLeavesThePreviousResult) {
  StrUtil<char16_t, char> toWide;
  ASSERT_EQ(toWide.Convert("keep"), 5u);
  EXPECT_EQ(toWide.Convert(nullptr), 0u);
  // codePage is a public field, so it can change between calls on the same object.
  toWide.codePage = 12345;  // not a code page this platform converts
  EXPECT_EQ(toWide.Convert("other"), 0u);
  EXPECT_EQ(std::u16string(toWide.result()), u"keep");

  StrUtil<char, char16_t> toNarrow(99999);
  EXPECT_EQ(toNarrow.Convert(u"x"), 0u);
  // An object that never converted successfully has a null result.
  EXPECT_EQ(toNarrow.result(), nullptr);
  StrUtil<char16_t, char16_t> wideCopy;
  EXPECT_EQ(wideCopy.Convert(nullptr), 0u);
  StrUtil<char, char> narrowCopy;
  EXPECT_EQ(narrowCopy.Convert(nullptr), 0u);
  EXPECT_EQ(narrowCopy.result(), nullptr);
}

// TakeResult moves the buffer to the caller and leaves result() null. The count of 2 is the
// decoded character plus its terminator.
TEST(StrUtil, TakeResultHandsOverOwnership) {
  StrUtil<char16_t, char> convert(65001);
  ASSERT_EQ(convert.Convert("\xC3\xA9"), 2u);
  std::unique_ptr<char16_t[]> taken = convert.TakeResult();
  EXPECT_EQ(convert.result(), nullptr);
  EXPECT_EQ(std::u16string(taken.get()), u"\u00E9");
}

}  // namespace
