#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/feature_code.h"

namespace {

// The tests run on both forms; texts are written as ASCII and widened for the wide one.
template <typename Char>
class FeatureCodeTest : public testing::Test {
 protected:
  using String = std::basic_string<Char>;
  static String S(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

  // Size query, then the call into a buffer of exactly that size, which must agree.
  static String Wrapped(const String& key, const String& option, const Char* code) {
    const uint32_t size = WrapFeatureCode(key.c_str(), option.c_str(), code, nullptr, 0);
    String out(size, Char('#'));
    const uint32_t written = WrapFeatureCode(key.c_str(), option.c_str(), code, out.data(), size);
    out.resize(written ? written - 1 : 0);
    return out;
  }
  static String Substituted(const String& name, const String& value, const String& templ,
                            bool escape) {
    const uint32_t size =
        SubstitutePlaceholder(name.c_str(), value.c_str(), templ.c_str(), nullptr, 0, escape);
    String out(size, Char('#'));
    EXPECT_EQ(
        SubstitutePlaceholder(name.c_str(), value.c_str(), templ.c_str(), out.data(), size, escape),
        size);
    return String(out.c_str());
  }
  static String Built(const Char* key, const Char* value, const Char* templ) {
    const uint32_t size = BuildFeatureCode(key, value, templ, nullptr, 0, false);
    if (size == 0) return S("<none>");
    String out(size, Char('#'));
    if (BuildFeatureCode(key, value, templ, out.data(), size, false) == 0) return S("<failed>");
    return String(out.c_str());
  }
};

using Forms = testing::Types<char, char16_t>;
TYPED_TEST_SUITE(FeatureCodeTest, Forms);

TYPED_TEST(FeatureCodeTest, WrapWritesTheBlock) {
  using T = TestFixture;
  const auto code = T::S("1 dict dup /Duplex true put setpagedevice");
  EXPECT_EQ(T::Wrapped(T::S("*Duplex"), T::S("DuplexNoTumble"), code.c_str()),
            T::S("%%BeginFeature: *Duplex DuplexNoTumble\r\n"
                 "  1 dict dup /Duplex true put setpagedevice\r\n"
                 "%%EndFeature\r\n"));
  const std::string_view empty =
      "%%BeginFeature: *Note Hello\r\n  %%EmptyOption\r\n%%EndFeature\r\n";
  EXPECT_EQ(T::Wrapped(T::S("*Note"), T::S("Hello"), nullptr), T::S(empty));
  const auto none = T::S("");
  EXPECT_EQ(T::Wrapped(T::S("*Note"), T::S("Hello"), none.c_str()), T::S(empty));
}

TYPED_TEST(FeatureCodeTest, WrapSizesAndRefusals) {
  using T = TestFixture;
  using Char = TypeParam;
  const auto key = T::S("*Key");
  const auto option = T::S("Opt");
  const auto code = T::S("code");
  const uint32_t estimate = 4 + 3 + 4 + 62;
  EXPECT_EQ(WrapFeatureCode(key.c_str(), option.c_str(), code.c_str(), nullptr, 0), estimate);
  // A buffer below the estimate is left alone, although the block itself would fit.
  std::basic_string<Char> small(estimate - 1, Char('#'));
  EXPECT_EQ(WrapFeatureCode(key.c_str(), option.c_str(), code.c_str(), small.data(), estimate - 1),
            estimate);
  EXPECT_EQ(small, std::basic_string<Char>(estimate - 1, Char('#')));
  // The block is shorter than the estimate: the call returns its exact size.
  std::basic_string<Char> buffer(estimate, Char('#'));
  EXPECT_EQ(WrapFeatureCode(key.c_str(), option.c_str(), code.c_str(), buffer.data(), estimate),
            16u + 4 + 1 + 3 + 2 + 2 + 4 + 2 + 14 + 1);

  const auto empty = T::S("");
  EXPECT_EQ(WrapFeatureCode(empty.c_str(), option.c_str(), code.c_str(), nullptr, 0), 0u);
  EXPECT_EQ(WrapFeatureCode(nullptr, option.c_str(), code.c_str(), nullptr, 0), 0u);
  EXPECT_EQ(WrapFeatureCode(key.c_str(), nullptr, code.c_str(), nullptr, 0), 0u);
  // A line break in the option would end the comment and turn the rest into code.
  for (const char* injected : {"A\r\nerasepage", "A\nerasepage", "A\r"}) {
    const auto text = T::S(injected);
    EXPECT_EQ(WrapFeatureCode(key.c_str(), text.c_str(), code.c_str(), nullptr, 0), 0u) << injected;
  }
}

TYPED_TEST(FeatureCodeTest, SubstituteReplacesEveryPlaceholder) {
  using T = TestFixture;
  struct Case {
    const char* templ;
    const char* value;
    bool escape;
    const char* expected;
  };
  const Case cases[] = {
      {"a<*K>b<*K>c", "V", false, "aVbVc"},
      {"<*K>", "12", false, "12"},
      {"no placeholder", "V", false, "no placeholder"},
      // The second "<" of "<<" never opens a placeholder.
      {"<<*K>>", "V", false, "<<*K>>"},
      {"<< /Name <*K> >> setpagedevice", "V", false, "<< /Name V >> setpagedevice"},
      {"<*Other> <*K", "V", false, "<*Other> <*K"},
      {"ends with <", "V", false, "ends with <"},
      {"<", "V", false, "<"},
      {"(<*K>) show", "", true, "() show"},
      {"(<*K>) show", "(a)", true, "(\\050a\\051) show"},
      {"(<*K>)(<*K>)", "a\\b", true, "(a\\134b)(a\\134b)"},
      {"(<*K>)", "(a)", false, "((a))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T::Substituted(T::S("*K"), T::S(c.value), T::S(c.templ), c.escape), T::S(c.expected))
        << c.templ << " / " << c.value;
  }
}

TYPED_TEST(FeatureCodeTest, SubstituteSizesAndRefusals) {
  using T = TestFixture;
  using Char = TypeParam;
  const auto name = T::S("*K");
  const auto templ = T::S("x<*K>y<*K>z");
  const auto value = T::S("(v)");
  // Unescaped: exactly the text and its NUL. Escaped: one unit to spare per occurrence.
  EXPECT_EQ(SubstitutePlaceholder(name.c_str(), value.c_str(), templ.c_str(), nullptr, 0, false),
            3u + 2 * 3 + 1);
  EXPECT_EQ(SubstitutePlaceholder(name.c_str(), value.c_str(), templ.c_str(), nullptr, 0, true),
            3u + 2 * (9 + 1) + 1);
  // A null value counts as empty.
  EXPECT_EQ(SubstitutePlaceholder(name.c_str(), nullptr, templ.c_str(), nullptr, 0, true), 4u);
  EXPECT_EQ(SubstitutePlaceholder(nullptr, value.c_str(), templ.c_str(), nullptr, 0, false), 0u);
  EXPECT_EQ(SubstitutePlaceholder(name.c_str(), value.c_str(), nullptr, nullptr, 0, false), 0u);

  // One unit short: 0, and nothing written past the buffer.
  std::vector<Char> buffer(3 + 2 * 3 + 1 + 4, Char('#'));
  EXPECT_EQ(SubstitutePlaceholder(name.c_str(), value.c_str(), templ.c_str(), buffer.data(),
                                  3 + 2 * 3, false),
            0u);
  EXPECT_EQ(buffer[3 + 2 * 3], Char('#'));
}

TYPED_TEST(FeatureCodeTest, BuildChainsSubstitutionAndBlock) {
  using T = TestFixture;
  const auto key = T::S("*ZQFor");
  const auto templ = T::S("(<*ZQFor>) setuser");
  const auto value = T::S("(J)");
  const auto empty = T::S("");
  // A letter in parentheses reaches the code escaped; the block line names the value.
  EXPECT_EQ(T::Built(key.c_str(), value.c_str(), templ.c_str()),
            T::S("%%BeginFeature: *ZQFor (J)\r\n  (\\050J\\051) setuser\r\n%%EndFeature\r\n"));
  // A template without a value: nothing to emit.
  EXPECT_EQ(T::Built(key.c_str(), empty.c_str(), templ.c_str()), T::S("<none>"));
  EXPECT_EQ(T::Built(key.c_str(), nullptr, templ.c_str()), T::S("<none>"));
  // Neither: the empty-option block.
  const std::string_view emptyBlock =
      "%%BeginFeature: *ZQFor \r\n  %%EmptyOption\r\n%%EndFeature\r\n";
  EXPECT_EQ(T::Built(key.c_str(), empty.c_str(), empty.c_str()), T::S(emptyBlock));
  EXPECT_EQ(T::Built(key.c_str(), nullptr, nullptr), T::S(emptyBlock));
  // A value without a template: the block names it, with no code.
  EXPECT_EQ(T::Built(key.c_str(), value.c_str(), nullptr),
            T::S("%%BeginFeature: *ZQFor (J)\r\n  %%EmptyOption\r\n%%EndFeature\r\n"));
  // Skipped keys emit nothing at all.
  EXPECT_EQ(BuildFeatureCode(key.c_str(), value.c_str(), templ.c_str(), nullptr, 0, true), 0u);
}

TEST(EscapePSString, KeepsPrintableAsciiAndEscapesTheRest) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text 123", "plain text 123"},
      {"(a)", "\\050a\\051"},
      {"back\\slash", "back\\134slash"},
      {std::string("\x00\x0A\x1F", 3), "\\000\\012\\037"},
      {"\x7F\x80\xFF", "\\177\\200\\377"},
      {"~ !", "~ !"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const uint32_t size =
        EscapePSString(c.input.data(), c.input.size(), static_cast<char*>(nullptr), 0);
    EXPECT_EQ(size, c.expected.size() + 1) << c.expected;
    std::string out(size, '#');
    EXPECT_EQ(EscapePSString(c.input.data(), c.input.size(), out.data(), size), size);
    EXPECT_EQ(out, c.expected + '\0');

    std::u16string wide(size, u'#');
    EXPECT_EQ(EscapePSString(c.input.data(), c.input.size(), wide.data(), size), size);
    EXPECT_EQ(wide, std::u16string(c.expected.begin(), c.expected.end()) + u'\0');
  }
}

TEST(EscapePSString, StopsBeforeWhatDoesNotFit) {
  const std::string input = "ab(c";
  // "ab" fits, the four characters of "\050" do not: the buffer size comes back, unterminated.
  std::string out(8, '#');
  EXPECT_EQ(EscapePSString(input.data(), input.size(), out.data(), 5), 5u);
  EXPECT_EQ(out, "ab######");
  // Everything fits but the NUL.
  EXPECT_EQ(EscapePSString(input.data(), input.size(), out.data(), 7), 7u);
  EXPECT_EQ(out, "ab\\050c#");
  EXPECT_EQ(EscapePSString(input.data(), input.size(), out.data(), 8), 8u);
  EXPECT_EQ(out, std::string("ab\\050c\0", 8));
}

TEST(SubstitutePlaceholderWide, EscapesThroughTheAnsiCodePage) {
  // U+00E9 is one byte (0xE9) in the default ANSI code page 1252.
  EXPECT_EQ(SubstituteToString(u"*K", u"caf\u00E9", u"(<*K>)", true), u"(caf\\351)");
  EXPECT_EQ(SubstituteToString("*K", "caf\xE9", "(<*K>)", true), "(caf\\351)");
}

}  // namespace
