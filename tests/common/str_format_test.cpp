/*
 * Checks the printf-style formatters StrFormatAlloc and StrFormatInto, in narrow and wide forms,
 * against the C library's snprintf. The EXPECT_LIKE_PRINTF macro runs one conversion three ways:
 * snprintf, the narrow template, and a wide template made from the same literal by pasting u"" in
 * front. Further tests cover wide string and character arguments, refused conversions, buffer
 * sizing, and platform::Format. The CommaLocale fixture checks that floating-point output keeps
 * "." under a locale with a comma separator, set either per thread or for the whole process.
 */
#include "common/str_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/format.h"

// glibc's newlocale and setlocale build the LOCPATH search list and never free it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

// Widens each byte to one unit, so it is only right for ASCII expectations.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The auto parameters make this a function template. A null result becomes "<null>", so a failure
// shows up as a text mismatch.
std::u16string FormatWide(const char16_t* format, auto... args) {
  std::unique_ptr<char16_t[]> text = StrFormatAlloc(format, args...);
  return text ? std::u16string(text.get()) : u"<null>";
}

std::string FormatNarrow(const char* format, auto... args) {
  std::unique_ptr<char[]> text = StrFormatAlloc(format, args...);
  return text ? std::string(text.get()) : "<null>";
}

// The same conversion through a narrow and a wide template, against printf itself.
#define EXPECT_LIKE_PRINTF(expected, format, ...)                                 \
  do {                                                                            \
    char reference[128];                                                          \
    std::snprintf(reference, sizeof reference, format, __VA_ARGS__);              \
    EXPECT_STREQ(reference, expected) << "printf disagrees with the expectation"; \
    EXPECT_EQ(FormatNarrow(format, __VA_ARGS__), expected);                       \
    EXPECT_EQ(FormatWide(u"" format, __VA_ARGS__), Wide(expected));               \
  } while (0)

TEST(StrFormat, NumberConversionsMatchPrintf) {
  EXPECT_LIKE_PRINTF("-42|7", "%d|%i", -42, 7);
  EXPECT_LIKE_PRINTF("3.500000", "%f", 3.5);
  EXPECT_LIKE_PRINTF("3.14", "%.*f", 2, 3.14159);
  EXPECT_LIKE_PRINTF("2.50", "%1.2f", 2.5);
  EXPECT_LIKE_PRINTF("2.2|0.1", "%.1f|%.1f", 2.25, 0.05);  // rounding of the binary value
  EXPECT_LIKE_PRINTF("010|000|777", "%03o|%03o|%03o", 8, 0, 511);
  EXPECT_LIKE_PRINTF("100%", "%d%%", 100);
  EXPECT_LIKE_PRINTF("ff|FF|4294967295", "%x|%X|%u", 255, 255, 4294967295u);
  EXPECT_LIKE_PRINTF("-9000000000|18446744073709551615", "%lld|%zu", -9000000000LL, SIZE_MAX);
  EXPECT_LIKE_PRINTF("  -12|-12  |+12|00012", "%5d|%-5d|%+d|%05d", -12, -12, 12, 12);
  // A negative width taken from * means left-justify, so -3 with 1 gives "1  ".
  EXPECT_LIKE_PRINTF("    0|7   |1  |", "%*d|%-*d|%*d|", 5, 0, 4, 7, -3, 1);
  EXPECT_LIKE_PRINTF("1.234568e+04|12345.7|0x1p+0", "%e|%g|%a", 12345.678, 12345.678, 1.0);
  EXPECT_LIKE_PRINTF("-3|4464|0x1f", "%hhd|%hu|%#x", static_cast<signed char>(-3),
                     static_cast<unsigned short>(4464), 31);
  // hh and h cut the promoted int as printf does.
  EXPECT_EQ(FormatWide(u"%hhd|%hu|%hhx", 300, 70000, -1), u"44|4464|ff");
}

// In a wide format, %s and %ls take char16_t strings, and %hs takes a narrow string decoded as
// UTF-8, so the bytes C3 AF become U+00EF. A null string prints "(null)", but with precision 3 it
// prints nothing.
TEST(StrFormat, WideStringsTakeWideArguments) {
  EXPECT_EQ(FormatWide(u"%s:%s", u"ctl", u"{01581BEB}"), u"ctl:{01581BEB}");
  EXPECT_EQ(FormatWide(u"[%5s|%-5s|%.2s]", u"ab", u"cd", u"\u00E9fgh"), u"[   ab|cd   |\u00E9f]");
  EXPECT_EQ(FormatWide(u"%ls/%hs", u"wide", "na\xC3\xAFve"), u"wide/na\u00EFve");
  EXPECT_EQ(FormatWide(u"%c%lc%hc", u'\u3042', u'B', 'c'), u"\u3042Bc");
  EXPECT_EQ(FormatWide(u"%s|%.3s", static_cast<const char16_t*>(nullptr),
                       static_cast<const char16_t*>(nullptr)),
            u"(null)|");
  // A precision never splits a surrogate pair.
  EXPECT_EQ(FormatWide(u"%.2s", u"a\U0001F600"), u"a");
  // Non-ASCII text in the format itself passes through unchanged.
  EXPECT_EQ(FormatWide(u"caf\u00E9 %d", 1), u"caf\u00E9 1");
}

// StrFormatAlloc returns null for each of these: %n, a trailing lone %, an unknown conversion, an
// oversized width, and a null format. StrFormatInto returns 0 and leaves an empty string, and %n
// writes nothing to its argument.
TEST(StrFormat, RefusedConversionsFail) {
  int written = 0;
  EXPECT_EQ(StrFormatAlloc(u"%n", &written), nullptr);
  EXPECT_EQ(StrFormatAlloc(u"abc%"), nullptr);
  EXPECT_EQ(StrFormatAlloc(u"%q", 1), nullptr);
  EXPECT_EQ(StrFormatAlloc(u"%99999999999d", 1), nullptr);
  EXPECT_EQ(StrFormatAlloc(static_cast<const char16_t*>(nullptr)), nullptr);
  EXPECT_EQ(StrFormatAlloc(static_cast<const char*>(nullptr)), nullptr);
  char16_t buffer[8] = u"keep";
  EXPECT_EQ(StrFormatInto(buffer, 8, u"%n", &written), 0u);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(written, 0);
}

// Buffers: null measures, exact fits, one unit short fails without writing past the size.
TEST(StrFormatInto, SizesAndShortBuffers) {
  struct Case {
    size_t size;
    size_t expected;
    const char* content;  // what the buffer holds afterwards
  };
  // "abc4" is 4 units, so the returned 5 counts the terminator. A size of 5 fits exactly. Sizes of
  // 4 and 1 are too short, so the call returns 0 and leaves an empty string.
  const Case cases[] = {{5, 5, "abc4"}, {16, 5, "abc4"}, {4, 0, ""}, {1, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char narrow[17];
    // Filling with '#' first exposes any write at or past the given size.
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(StrFormatInto(narrow, c.size, "%s%d", "abc", 4), c.expected);
    EXPECT_STREQ(narrow, c.content);
    EXPECT_EQ(narrow[c.size], '#') << "written past the size";

    char16_t wide[17];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(StrFormatInto(wide, c.size, u"%s%d", u"abc", 4), c.expected);
    EXPECT_EQ(std::u16string(wide), Wide(c.content));
    EXPECT_EQ(wide[c.size], u'#') << "written past the size";
  }
  // A null buffer with size 0 only measures, returning the same count that includes the
  // terminator.
  EXPECT_EQ(StrFormatInto(static_cast<char*>(nullptr), 0, "%s%d", "abc", 4), 5u);
  EXPECT_EQ(StrFormatInto(static_cast<char16_t*>(nullptr), 0, u"%s%d", u"abc", 4), 5u);

  char untouched[2] = {'#', '#'};
  // With size 0, nothing is written, not even a terminator.
  EXPECT_EQ(StrFormatInto(untouched, 0, "x"), 0u);
  EXPECT_EQ(untouched[0], '#');
  char16_t wideUntouched[2] = {u'#', u'#'};
  EXPECT_EQ(StrFormatInto(wideUntouched, 0, u"x"), 0u);
  EXPECT_EQ(wideUntouched[0], u'#');
  EXPECT_EQ(StrFormatInto(untouched, 2, static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(StrFormatInto(wideUntouched, 2, static_cast<const char16_t*>(nullptr)), 0u);
}

TEST(PlatformFormat, MeasuresAndRejectsNullFormat) {
  // platform::Format returns the length without the terminator, 5 for "ab-12", and cuts the output
  // to fit: a 4-byte buffer holds "ab-". A null buffer with a nonzero size returns -1.
  EXPECT_EQ(platform::Format(nullptr, 0, "%s-%d", "ab", 12), 5);
  char buffer[4];
  EXPECT_EQ(platform::Format(buffer, sizeof buffer, "%s-%d", "ab", 12), 5);
  EXPECT_STREQ(buffer, "ab-");
  EXPECT_EQ(platform::Format(nullptr, 4, "x"), -1);
}

// The decimal point is "." under a locale whose separator is ",", chosen for the whole
// process or for the calling thread alone. The test's CMake generates de_DE.UTF-8 into
// LOCPATH with localedef.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // If newlocale fails, comma_ stays null, so TearDown only frees a locale that was actually
    // created.
    comma_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(comma_, static_cast<locale_t>(0))
        << "de_DE.UTF-8 unavailable (LOCPATH=" << (getenv("LOCPATH") ? getenv("LOCPATH") : "")
        << "): localedef and the locales package are needed";
  }
  void TearDown() override {
    if (comma_) freelocale(comma_);
  }

  void ExpectDotWhileLocaleSaysComma() {
    char reference[32];
    std::snprintf(reference, sizeof reference, "%.1f", 2.5);
    // Confirms that snprintf now writes a comma, so a dot from the formatters shows they ignore
    // the locale rather than that the locale never took effect.
    ASSERT_STREQ(reference, "2,5") << "the locale is not in effect";
    EXPECT_EQ(FormatNarrow("%.1f|%f|%1.2f|%.*f", 2.5, 3.5, 0.25, 3, 1.0),
              "2.5|3.500000|0.25|1.000");
    EXPECT_EQ(FormatWide(u"%.1f|%f|%1.2f|%.*f", 2.5, 3.5, 0.25, 3, 1.0),
              u"2.5|3.500000|0.25|1.000");
    char16_t buffer[8];
    // The returned 5 is "1.50" plus its terminator.
    EXPECT_EQ(StrFormatInto(buffer, 8, u"%.2f", 1.5), 5u);
    EXPECT_EQ(std::u16string(buffer), u"1.50");
  }

  locale_t comma_ = static_cast<locale_t>(0);
};

TEST_F(CommaLocale, ThreadLocale) {
  // uselocale changes only this thread's locale and returns the one it replaces. The later check
  // shows the formatters left comma_ in place as the thread's locale.
  const locale_t previous = uselocale(comma_);
  ExpectDotWhileLocaleSaysComma();
  EXPECT_EQ(uselocale(previous), comma_) << "the caller's thread locale is restored";
}

TEST_F(CommaLocale, ProcessLocale) {
  // The query result is copied into a std::string because a later setlocale call may overwrite the
  // text it points to; it is then used to restore the process locale.
  const std::string previous = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ExpectDotWhileLocaleSaysComma();
  setlocale(LC_ALL, previous.c_str());
}

}  // namespace
