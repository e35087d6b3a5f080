/*
 * Tests the hex codec between bytes and UTF-16 text, the check for characters allowed in a
 * PostScript string, and two path helpers that take a file title and replace an extension. Most
 * functions are checked three ways: a sizing call with a null output, a write into a buffer sized
 * exactly to fit, and a guard unit past that size that must stay untouched. Refusals must return 0
 * and leave the output unwritten. A round trip of every byte value ties the two hex functions
 * together, and the path tests probe the NAME_MAX and PATH_MAX limits.
 */
#include <gtest/gtest.h>
#include <limits.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/hex.h"
#include "common/path.h"
#include "common/postscript_chars.h"

namespace {

// A null output with size 0 asks for the count: two units per byte, so 3 bytes need 6. The '#' at
// out[6] must survive, which shows the encoder adds no terminator.
TEST(BytesToHex, EncodesUpperCaseWithoutTerminator) {
  const uint8_t bytes[] = {0x00, 0x9F, 0xA0};
  char16_t out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(BytesToHex(bytes, 3, nullptr, 0), 6u);
  EXPECT_EQ(BytesToHex(bytes, 3, out, 6), 6u);
  EXPECT_EQ(std::u16string(out, 7), u"009FA0#");
}

// Two bytes need 4 units, so room for 3 is refused. Zero bytes and a null input also return 0, and
// the buffer stays all '#'.
TEST(BytesToHex, RefusesShortOutputAndNothingToDo) {
  const uint8_t bytes[] = {0x12, 0x34};
  char16_t out[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(BytesToHex(bytes, 2, out, 3), 0u);
  EXPECT_EQ(BytesToHex(bytes, 0, out, 4), 0u);
  EXPECT_EQ(BytesToHex(nullptr, 2, out, 4), 0u);
  EXPECT_EQ(std::u16string(out, 4), u"####");
}

// Each case is checked by a sizing call, by a decode into a buffer exactly the expected size, and
// by a 0xEE guard byte that must survive past that size.
TEST(HexToBytes, DecodesPairs) {
  struct Case {
    const char16_t* text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {u"0aFf", {0x0A, 0xFF}},
      {u"ABC", {0xAB}},  // the odd last digit is ignored
      {u"", {}},
      {u"7", {}},
      {u"009FA0", {0x00, 0x9F, 0xA0}},
      {u"G0", {0x00}},  // not a digit: its code minus 55 (16), which wraps in the byte
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE needs narrow text, so each char16_t of these ASCII cases is narrowed to a char.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(HexToBytes(c.text, nullptr, 0), c.bytes.size());
    // The extra element is the guard byte; it is dropped before comparing against the expected
    // bytes.
    std::vector<uint8_t> out(c.bytes.size() + 1, 0xEE);
    EXPECT_EQ(HexToBytes(c.text, out.data(), c.bytes.size()), c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.bytes);
    EXPECT_EQ(out.back(), 0xEE) << "written past the size";
  }
}

// Room for one byte when two would decode returns 0 and leaves out[0] as it was. A null text
// yields 0 whether or not an output is given.
TEST(HexToBytes, ShortOutputWritesNothing) {
  uint8_t out[2] = {0xEE, 0xEE};
  EXPECT_EQ(HexToBytes(u"0102", out, 1), 0u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(HexToBytes(nullptr, out, 2), 0u);
  EXPECT_EQ(HexToBytes(nullptr, nullptr, 0), 0u);
}

// Encoding 0..255 fills exactly 512 units. Decoding reads the text up to the terminator that c_str
// supplies, and every value, 0x00 and 0xFF included, must come back unchanged.
TEST(HexRoundTrip, EveryByteValue) {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  std::u16string text(512, u'\0');
  ASSERT_EQ(BytesToHex(bytes.data(), bytes.size(), text.data(), text.size()), 512u);
  std::vector<uint8_t> back(256);
  ASSERT_EQ(HexToBytes(text.c_str(), back.data(), back.size()), 256u);
  EXPECT_EQ(back, bytes);
}

TEST(IsPostScriptStringChar, PrintableAsciiWithoutDelimiters) {
  for (uint32_t code = 0; code < 0x200; ++code) {
    // Allowed codes are 32..126 except 40 '(', 41 ')' and 92 '\\'. Every code at 127 or above is
    // refused, up to the largest uint32_t.
    const bool expected = code >= 32 && code <= 126 && code != 40 && code != 41 && code != 92;
    EXPECT_EQ(IsPostScriptStringChar(code), expected) << code;
  }
  EXPECT_FALSE(IsPostScriptStringChar(0xFFFFFFFF));
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// The title is the last path component with its last dot and what follows removed. A name that is
// only a leading dot plus text keeps that text, a trailing slash gives an empty title, and
// non-ASCII names pass through. A null path returns null rather than an empty title.
TEST(PathFileTitle, NameWithoutDirectoryAndExtension) {
  struct Case {
    std::u16string path;
    const char16_t* title;
  };
  const Case cases[] = {
      {u"/usr/lib/libzqsim.so", u"libzqsim"},
      {u"ctl.dll", u"ctl"},
      {u"/a.b/c", u"c"},  // a dot in a directory is no extension
      {u"/x/archive.tar.gz", u"archive.tar"},
      {u"/x/.hidden", u".hidden"},
      {u"/x/dir/", u""},
      {u"", u""},
      {u"/x/\u30C9\u30E9\u30A4\u30D0.ppd", u"\u30C9\u30E9\u30A4\u30D0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    std::unique_ptr<char16_t[]> title = PathFileTitle(c.path.c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::u16string(title.get()), c.title);
  }
  EXPECT_EQ(PathFileTitle(nullptr), nullptr);
}

// NAME_MAX units of 'n' are accepted and one more is refused. NAME_MAX/2+1 copies of U+00E9 are
// fewer units than NAME_MAX but more than NAME_MAX UTF-8 bytes, and they are refused.
TEST(PathFileTitle, RefusesWhatExceedsTheLimits) {
  const std::u16string longestName = Repeat(u'n', NAME_MAX);
  ASSERT_NE(PathFileTitle((u"/d/" + longestName).c_str()), nullptr);
  EXPECT_EQ(PathFileTitle((u"/d/" + longestName + u"x").c_str()), nullptr);
  // The limit is in the bytes the file system sees: U+00E9 is two bytes of UTF-8.
  EXPECT_EQ(PathFileTitle((u"/d/" + Repeat(u'\u00E9', NAME_MAX / 2 + 1)).c_str()), nullptr);

  std::u16string longestPath;
  while (longestPath.size() + 10 < PATH_MAX - 1) longestPath += u"/" + Repeat(u'd', 8);
  longestPath += u"/" + Repeat(u'f', PATH_MAX - 2 - longestPath.size());
  // PATH_MAX - 1 units plus the terminator exactly fill PATH_MAX, so this path passes and one more
  // unit must fail.
  ASSERT_EQ(longestPath.size(), static_cast<size_t>(PATH_MAX - 1));
  EXPECT_NE(PathFileTitle(longestPath.c_str()), nullptr);
  EXPECT_EQ(PathFileTitle((longestPath + u"f").c_str()), nullptr);
}

// The directory and title are kept and only the last extension is replaced. An extension without a
// leading dot gets one, and an empty or null extension only strips the old one. The sizing call
// returns the length plus the terminator.
TEST(PathReplaceExtension, JoinsDirectoryNameAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* extension;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"/srv/ppd/printer.ppd", u".PBJ", u"/srv/ppd/printer.PBJ"},
      {u"/srv/ppd/printer.ppd", u"LAN", u"/srv/ppd/printer.LAN"},
      {u"printer", u".LAN", u"printer.LAN"},
      {u"/a.b/printer", u".LAN", u"/a.b/printer.LAN"},
      {u"/srv/x.tar.gz", u".zip", u"/srv/x.tar.zip"},
      {u"/srv/.hidden", u".PBJ", u"/srv/.hidden.PBJ"},
      {u"/srv/printer.ppd", u"", u"/srv/printer"},
      {u"/srv/printer.ppd", nullptr, u"/srv/printer"},
  };
  for (const Case& c : cases) {
    // The path is traced by its length, which avoids narrowing UTF-16 text.
    SCOPED_TRACE(std::u16string(c.path).size());
    const size_t needed = std::char_traits<char16_t>::length(c.expected) + 1;
    EXPECT_EQ(PathReplaceExtension(nullptr, 0, c.path, c.extension), needed);
    // One '#' past the needed size acts as the guard.
    std::u16string out(needed + 1, u'#');
    ASSERT_EQ(PathReplaceExtension(out.data(), needed, c.path, c.extension), needed);
    EXPECT_EQ(std::u16string(out.c_str()), c.expected);
    EXPECT_EQ(out[needed], u'#') << "written past the size";
  }
}

// Every refusal here returns 0, and the buffer is compared against its untouched copy.
TEST(PathReplaceExtension, RefusesWithoutWriting) {
  std::u16string out(64, u'#');
  const std::u16string untouched = out;
  // "/srv/a.PBJ" and its terminator need 11: one unit too small.
  EXPECT_EQ(PathReplaceExtension(out.data(), 10, u"/srv/a.ppd", u".PBJ"), 0u);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(PathReplaceExtension(out.data(), 64, nullptr, u".PBJ"), 0u);
  // An extension that holds path separators is refused outright.
  EXPECT_EQ(PathReplaceExtension(out.data(), 64, u"/srv/a.ppd", u"x/../../etc"), 0u);
  // The new name may not outgrow NAME_MAX even when the old one fit.
  const std::u16string longName = u"/srv/" + Repeat(u'n', NAME_MAX - 4) + u".ppd";
  // longName's file name is exactly NAME_MAX units. Swapping ".ppd" for ".PBJ" keeps that length
  // and is sized normally, while ".LONGER" adds three units and is refused.
  EXPECT_EQ(PathReplaceExtension(nullptr, 0, longName.c_str(), u".PBJ"), longName.size() + 1);
  EXPECT_EQ(PathReplaceExtension(nullptr, 0, longName.c_str(), u".LONGER"), 0u);
  EXPECT_EQ(out, untouched);
}

}  // namespace
