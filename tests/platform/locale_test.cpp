/*
 * Checks DefaultAnsiCodePage, which maps a 16-bit language id to a default ANSI code page. It
 * tries an exact row first, then the same primary language with sublanguage 1, and otherwise
 * returns 0.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Locale, LanguagesOfThePpdTable) {
  const struct {
    uint16_t language;
    uint32_t codePage;
  } cases[] = {
      {0x409, 1252}, {0x40C, 1252}, {0x410, 1252}, {0x407, 1252}, {0x40A, 1252}, {0x416, 1252},
      {0x413, 1252}, {0x411, 932},  {0x804, 936},  {0x404, 950},  {0x406, 1252}, {0x40B, 1252},
      {0x414, 1252}, {0x41D, 1252}, {0x419, 1251}, {0x41F, 1254}, {0x415, 1250},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultAnsiCodePage(c.language), c.codePage) << c.language;
}

// The primary language is the low 10 bits and the sublanguage is the rest. For example, 0x3C11
// splits into 0x11 and 15, so it falls back to the 0x411 row.
TEST(Locale, UnknownSublanguageFallsBackToSublanguage1) {
  EXPECT_EQ(DefaultAnsiCodePage(0x809), 1252u);   // English (UK)
  EXPECT_EQ(DefaultAnsiCodePage(0x3C11), 932u);   // Japanese, sublanguage 15
  EXPECT_EQ(DefaultAnsiCodePage(0xC04), 950u);    // Chinese (Hong Kong): its own row
  EXPECT_EQ(DefaultAnsiCodePage(0x1004), 936u);   // Chinese (Singapore): not sublanguage 1
  EXPECT_EQ(DefaultAnsiCodePage(0x0819), 1251u);  // Russian (Moldova)
}

TEST(Locale, UnknownPrimaryLanguageGivesZero) {
  // 0x3FF is the largest 10-bit primary value, and 0xFFFF has the same primary part, so neither
  // finds a row.
  EXPECT_EQ(DefaultAnsiCodePage(0), 0u);
  EXPECT_EQ(DefaultAnsiCodePage(0x3FF), 0u);
  EXPECT_EQ(DefaultAnsiCodePage(0xFFFF), 0u);
}

}  // namespace
}  // namespace platform
