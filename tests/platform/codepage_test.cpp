/*
 * These tests check conversion between code-page bytes and UTF-16 text. They cover round trips in
 * several code pages, one U+FFFD for bad input and '?' for characters a code page lacks, and an
 * empty result when the code page is unsupported. They also check the default ANSI code page and
 * concurrent use from threads. Two iconv-based reference converters apply the same replacement
 * rules, so the UTF-8 and ASCII fast paths can be compared with iconv byte for byte across whole
 * input ranges.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// One case whose bytes and text must convert into each other in both directions under codePage.
// The label names the test instance.
struct RoundTrip {
  const char* label;
  uint32_t codePage;
  std::string bytes;
  std::u16string text;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Decoding must succeed and match exactly, and encoding the decoded text must reproduce the
// original bytes.
TEST_P(CodePageRoundTrip, BytesToTextAndBack) {
  const RoundTrip& c = GetParam();
  std::u16string text;
  ASSERT_TRUE(MultiByteToWide(c.codePage, c.bytes, text));
  EXPECT_EQ(text, c.text);
  std::string bytes;
  ASSERT_TRUE(WideToMultiByte(c.codePage, text, bytes));
  EXPECT_EQ(bytes, c.bytes);
}

// The embedded_nul case shows that lengths come from the string sizes, not from a terminator. The
// empty case shows that empty input still counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageRoundTrip,
    ::testing::Values(
        RoundTrip{"cp1252", 1252,
                  "Gr\xFC\xDF"
                  "e \x96 \x93x\x94 \x80",
                  u"Gr\u00FC\u00DFe \u2013 \u201Cx\u201D \u20AC"},
        // Kanji, hiragana, katakana, half-width katakana, a trail byte 0x5C (the second
        // byte of U+8868), backslash and tilde.
        RoundTrip{"cp932", 932,
                  "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 "
                  "\xB6\xC0\xB6\xC5 \xC3\xBD\xC4\xA1 \x95\x5C\x8E\xA6\x5C\x7E",
                  u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uFF76\uFF80\uFF76\uFF85 "
                  u"\uFF83\uFF7D\uFF84\uFF61 \u8868\u793A\\~"},
        RoundTrip{"utf8", kCodePageUtf8, "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z",
                  u"a\u00E9\u65E5\U0001F600z"},
        RoundTrip{"embedded_nul", 1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        RoundTrip{"empty", 932, "", u""},
        // CP1258 holds a base letter back until it knows no combining mark follows.
        RoundTrip{"cp1258_last_letter", 1258, "A", u"A"}),
    [](const auto& info) { return std::string(info.param.label); });

// Bytes that decode with replacements. The expected text fixes how many U+FFFD each bad sequence
// yields and that the bytes after it still convert.
struct BadBytes {
  const char* label;
  uint32_t codePage;
  std::string bytes;
  std::u16string text;
};

class InvalidBytes : public ::testing::TestWithParam<BadBytes> {};

// Bad input is not a failure: the call returns true and replaces what it cannot decode.
TEST_P(InvalidBytes, BecomeReplacementAndTheRestSurvives) {
  const BadBytes& c = GetParam();
  std::u16string text;
  ASSERT_TRUE(MultiByteToWide(c.codePage, c.bytes, text));
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidBytes,
    ::testing::Values(
        BadBytes{"utf8_stray_byte", kCodePageUtf8,
                 "A\xFF"
                 "B",
                 u"A\uFFFDB"},
        BadBytes{"utf8_bad_continuation", kCodePageUtf8, "\xC3(", u"\uFFFD("},
        BadBytes{"utf8_cut_at_end", kCodePageUtf8, "A\xE3\x81", u"A\uFFFD\uFFFD"},
        BadBytes{"utf8_encoded_surrogate", kCodePageUtf8, "x\xED\xA0\x80y",
                 u"x\uFFFD\uFFFD\uFFFDy"},
        BadBytes{"cp1252_undefined", 1252,
                 "a\x81"
                 "b",
                 u"a\uFFFDb"},
        BadBytes{"cp932_lead_at_end", 932, "A\x81", u"A\uFFFD"},
        BadBytes{"cp932_lead_without_trail", 932, "\x81\nA", u"\uFFFD\nA"},
        // An unmapped pair is one bad character: its trail byte '@' does not come back.
        BadBytes{"cp932_unmapped_pair", 932,
                 "\x85\x40"
                 "B\x93\xFA",
                 u"\uFFFDB\u65E5"},
        BadBytes{"cp936_lead_at_end", 936, "ok\xB0", u"ok\uFFFD"}),
    [](const auto& info) { return std::string(info.param.label); });

// Text that the code page cannot represent, with the bytes expected after each unrepresentable
// character becomes '?'.
struct BadText {
  const char* label;
  uint32_t codePage;
  std::u16string text;
  std::string bytes;
};

class UnconvertibleText : public ::testing::TestWithParam<BadText> {};

// As with bad bytes, the conversion still reports success. A whole surrogate pair counts as one
// character, and each unpaired surrogate also gives one '?'.
TEST_P(UnconvertibleText, BecomesQuestionMark) {
  const BadText& c = GetParam();
  std::string bytes;
  ASSERT_TRUE(WideToMultiByte(c.codePage, c.text, bytes));
  EXPECT_EQ(bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnconvertibleText,
    ::testing::Values(BadText{"missing_in_cp1252", 1252, u"a\u65E5b", "a?b"},
                      BadText{"pair_is_one_character", 1252, u"a\U0001F600b", "a?b"},
                      BadText{"lone_high_surrogate", 932,
                              u"a\xD800"
                              u"b",
                              "a?b"},
                      BadText{"lone_low_surrogate_utf8", kCodePageUtf8, u"a\xDC00", "a?"},
                      BadText{"high_surrogate_at_end", 1252, u"a\xD800", "a?"}),
    [](const auto& info) { return std::string(info.param.label); });

// 0 and 3 are the ANSI placeholders and 65001 is UTF-8. Neighbours of supported numbers, such as
// 1249 and 1259, must be rejected.
TEST(CodePage, SupportedCodePages) {
  for (uint32_t cp : {0u, 3u, 874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u,
                      1255u, 1256u, 1257u, 1258u, 65001u}) {
    EXPECT_TRUE(IsCodePageSupported(cp)) << cp;
  }
  for (uint32_t cp : {1u, 2u, 437u, 1200u, 1249u, 1259u, 65000u}) {
    EXPECT_FALSE(IsCodePageSupported(cp)) << cp;
  }
}

// A failed conversion also empties the output, so stale content such as "old" cannot be mistaken
// for a result.
TEST(CodePage, UnsupportedCodePageFailsWithEmptyResult) {
  std::u16string text = u"old";
  EXPECT_FALSE(MultiByteToWide(437, "abc", text));
  EXPECT_TRUE(text.empty());
  std::string bytes = "old";
  EXPECT_FALSE(WideToMultiByte(1200, u"abc", bytes));
  EXPECT_TRUE(bytes.empty());
}

// In a process without the ANSI setting, both placeholders resolve to 1252, so byte 0x80 decodes
// to the euro sign exactly as in the cp1252 round trip.
TEST(CodePage, AnsiCodePageDefaultsTo1252) {
  EXPECT_EQ(AnsiCodePage(), 1252u);
  EXPECT_EQ(ResolveCodePage(kCodePageAnsi), 1252u);
  EXPECT_EQ(ResolveCodePage(kCodePageThreadAnsi), 1252u);
  EXPECT_EQ(ResolveCodePage(932), 932u);
  std::u16string text;
  ASSERT_TRUE(MultiByteToWide(kCodePageThreadAnsi, "\x80", text));
  EXPECT_EQ(text, u"\u20AC");
}

// The expected 160000 bytes come from 20000 repeats of three bytes for U+65E5, four for the
// surrogate pair and one for 'a'. Decoding them must give back the same text.
TEST(CodePage, LongTextGrowsTheBuffer) {
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"\u65E5\U0001F600a";
  const std::string utf8 = WideToUtf8(text);
  EXPECT_EQ(utf8.size(), 20000u * (3 + 4 + 1));
  EXPECT_EQ(Utf8ToWide(utf8), text);
}

// Each thread counts failures only in its own element, so no two threads write the same counter.
// The counts are checked only after every join.
TEST(CodePage, ThreadsConvertAtTheSameTime) {
  const std::string sjis = "\x93\xFA\x96\x7B\xB6\xC0";
  const std::u16string expected = u"\u65E5\u672C\uFF76\uFF80";
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        std::u16string text;
        std::string back;
        if (!MultiByteToWide(932, sjis, text) || text != expected ||
            !WideToMultiByte(932, text, back) || back != sjis ||
            Utf8ToWide(WideToUtf8(u"\u00E9t\u00E9")) != u"\u00E9t\u00E9") {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

// UTF-8 and ASCII-only text are converted without iconv; these check that the results are
// the ones iconv gives under the same replacement rules (one U+FFFD per byte that starts no
// character, one '?' per unpaired surrogate).
std::u16string IconvToWide(const char* from, const std::string& bytes) {
  // The reference decoder converts to UTF-16LE in 256-unit rounds, appending whatever each round
  // produced.
  const iconv_t cd = iconv_open("UTF-16LE", from);
  std::u16string out;
  char16_t buffer[256];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  for (;;) {
    char* cursor = reinterpret_cast<char*>(buffer);
    size_t left = sizeof buffer;
    const bool flush = inLeft == 0;  // a stateful converter may still hold a character
    // Input is consumed until the output buffer is full (E2BIG), the input ends, or a byte
    // sequence is invalid or cut short.
    const size_t result = iconv(cd, flush ? nullptr : &in, &inLeft, &cursor, &left);
    // errno is saved at once because the append below may call functions that change it.
    const int error = errno;
    out.append(buffer, static_cast<size_t>(reinterpret_cast<char16_t*>(cursor) - buffer));
    // A full buffer has already been drained by the append, so the loop simply goes round again.
    // The loop ends only after a successful flush call, which comes once inLeft has reached 0.
    if (result != static_cast<size_t>(-1) || error == E2BIG) {
      if (flush && result != static_cast<size_t>(-1)) break;
      continue;
    }
    // On any other error, one U+FFFD is emitted and exactly one byte skipped. A truncated
    // three-byte sequence at the end therefore gives one replacement per remaining byte, with
    // iconv retried after each.
    out.push_back(u'\uFFFD');
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  return out;
}

// The reference encoder works like IconvToWide, but it replaces unconvertible input with '?' and
// skips either one unit or a whole pair.
std::string IconvFromWide(const char* to, const std::u16string& text) {
  const iconv_t cd = iconv_open(to, "UTF-16LE");
  std::string out;
  char buffer[256];
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  for (;;) {
    char* cursor = buffer;
    size_t left = sizeof buffer;
    const bool flush = inLeft == 0;
    const size_t result = iconv(cd, flush ? nullptr : &in, &inLeft, &cursor, &left);
    const int error = errno;
    out.append(buffer, static_cast<size_t>(cursor - buffer));
    if (result != static_cast<size_t>(-1) || error == E2BIG) {
      if (flush && result != static_cast<size_t>(-1)) break;
      continue;
    }
    char16_t units[2] = {};
    // Up to two units are copied to see whether a valid high-low surrogate pair starts here. Only
    // two bytes are copied when two are all that is left.
    std::memcpy(units, in, inLeft >= 4 ? 4 : 2);
    // A valid pair the target lacks is one character and is skipped as four bytes. A lone
    // surrogate is skipped as two, so "a\xD800" at the end yields "a?".
    const bool pair = inLeft >= 4 && units[0] >= 0xD800 && units[0] <= 0xDBFF &&
                      units[1] >= 0xDC00 && units[1] <= 0xDFFF;
    out.push_back('?');
    in += pair ? 4 : 2;
    inLeft -= pair ? 4 : 2;
  }
  iconv_close(cd);
  return out;
}

// The listed cases cover overlong forms, the surrogate range, U+10FFFF and beyond, and sequences
// cut short at the end or by another lead byte.
TEST(CodePageFastPath, Utf8DecodingAgreesWithIconv) {
  const std::vector<std::string> cases = {
      "",
      std::string("a\0b", 3),
      "\x7F\xC2\x80\xDF\xBF",
      "\xC0\x80\xC1\xBF",                      // overlong two-byte
      "\xE0\x80\x80\xE0\x9F\xBF\xE0\xA0\x80",  // overlong and shortest three-byte
      "\xED\x9F\xBF\xED\xA0\x80\xED\xBF\xBF",  // last before and inside the surrogates
      "\xEF\xBF\xBE\xEF\xBF\xBF",              // U+FFFE, U+FFFF
      "\xF0\x8F\xBF\xBF\xF0\x90\x80\x80",      // overlong and first four-byte
      "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80",      // U+10FFFF and past it
      "\xF5\x80\x80\x80\xF8\x88\x80\x80\x80\xFE\xFF",
      "\x80\xBF\x80",
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xE2\x82(\xC3\xA9",
      "\xF0\x9F\x98\x80\xF0\x9F\x98",
      "x\xC2\xC2\xA9y\xE2\xE2\x82\xAC"};
  for (const std::string& bytes : cases) {
    std::u16string text;
    ASSERT_TRUE(MultiByteToWide(kCodePageUtf8, bytes, text));
    EXPECT_EQ(text, IconvToWide("UTF-8", bytes)) << testing::PrintToString(bytes);
  }
  // Every one- and two-byte input.
  for (int first = 0; first < 256; ++first) {
    // A second value of -1 means no second byte, so this covers all 256 one-byte inputs and all
    // 65536 two-byte inputs.
    for (int second = -1; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes.push_back(static_cast<char>(second));
      ASSERT_EQ(Utf8ToWide(bytes), IconvToWide("UTF-8", bytes)) << first << " " << second;
    }
  }
}

// The fixed cases mix valid pairs with lone, reversed and doubled surrogates. The loop then sends
// every single unit followed by 'x'.
TEST(CodePageFastPath, Utf8EncodingAgreesWithIconv) {
  const std::vector<std::u16string> cases = {u"",
                                             std::u16string(u"a\0b", 3),
                                             u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF",
                                             u"\U0001F600\U00010000\U0010FFFF",
                                             u"\xD800",
                                             u"\xDBFF\xDBFF\xDC00",
                                             u"\xDC00\xD800",
                                             u"a\xD83D"
                                             u"b\xDE00"
                                             u"c",
                                             u"\xD83D\xD83D\xDE00\xDE00"};
  for (const std::u16string& text : cases) {
    std::string bytes;
    ASSERT_TRUE(WideToMultiByte(kCodePageUtf8, text, bytes));
    EXPECT_EQ(bytes, IconvFromWide("UTF-8", text)) << testing::PrintToString(bytes);
  }
  // Because 'x' always follows, a high surrogate here is never paired, and it must come out as '?'
  // the same way iconv's replacement gives it.
  for (int unit = 0; unit < 0x10000; ++unit) {
    const std::u16string text{static_cast<char16_t>(unit), u'x'};
    ASSERT_EQ(WideToUtf8(text), IconvFromWide("UTF-8", text)) << unit;
  }
}

// All 128 ASCII codes go through each listed code page in both directions. The results are
// compared with iconv under its "CP" plus number names. The placeholders and UTF-8 are left out of
// this list.
TEST(CodePageFastPath, AsciiTextAgreesWithIconvInEveryCodePage) {
  std::string bytes;
  std::u16string text;
  for (int c = 0; c < 0x80; ++c) {
    bytes.push_back(static_cast<char>(c));
    text.push_back(static_cast<char16_t>(c));
  }
  for (const uint32_t cp : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u,
                            1256u, 1257u, 1258u}) {
    const std::string name = "CP" + std::to_string(cp);
    std::u16string converted;
    ASSERT_TRUE(MultiByteToWide(cp, bytes, converted));
    EXPECT_EQ(converted, IconvToWide(name.c_str(), bytes)) << cp;
    std::string back;
    ASSERT_TRUE(WideToMultiByte(cp, text, back));
    EXPECT_EQ(back, IconvFromWide(name.c_str(), text)) << cp;
  }
}

// WidenAscii must return the count of leading bytes below 0x80 and write exactly those as units.
// Filler bytes 0x20 + i stay below 0x80 for every length up to 40, while the planted byte 0x80 +
// high is always at or above it.
TEST(CodePageFastPath, WidenAsciiStopsAtTheFirstByteAbove0x7F) {
  // Lengths around the block size, with the first high byte at every position.
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t high = 0; high <= length; ++high) {
      std::string bytes;
      for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(0x20 + i));
      if (high < length) bytes[high] = static_cast<char>(0x80 + high);
      // One extra '#' past the input acts as a sentinel, so any write beyond the input's length is
      // caught.
      std::u16string out(length + 1, u'#');
      ASSERT_EQ(WidenAscii(bytes, out.data()), high) << length << " " << high;
      for (size_t i = 0; i < high; ++i) ASSERT_EQ(out[i], static_cast<char16_t>(0x20 + i));
      ASSERT_EQ(out[length], u'#');  // nothing written past the input
    }
  }
}

// NarrowAscii is checked the same way from the other side: it returns the count of leading units
// below 0x80 and never writes past the input.
TEST(CodePageFastPath, NarrowAsciiStopsAtTheFirstUnitAbove0x7F) {
  // Lengths around the block size, with the first wide unit at every position; 0x100 would
  // pass for ASCII if only the low byte were checked.
  for (const char16_t wide : {u'\x80', u'\x100', u'\xFF41'}) {
    for (size_t length = 0; length <= 24; ++length) {
      for (size_t high = 0; high <= length; ++high) {
        std::u16string text;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(0x20 + i));
        // When high equals length nothing is planted, and the whole text must be narrowed.
        if (high < length) text[high] = wide;
        std::string out(length + 1, '#');
        ASSERT_EQ(NarrowAscii(text, out.data()), high) << length << " " << high;
        for (size_t i = 0; i < high; ++i) ASSERT_EQ(out[i], static_cast<char>(0x20 + i));
        ASSERT_EQ(out[length], '#');  // nothing written past the input
      }
    }
  }
}

}  // namespace
}  // namespace platform
