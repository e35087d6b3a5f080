// Runs with BIDI_ANSI_CODEPAGE=932: code pages 0 and 3 follow the setting.
#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace platform {
namespace {

// AnsiCodePage and both placeholder code pages report 932, while an explicit 1252 is passed
// through unchanged. Converting through either placeholder must give the same bytes and text in
// both directions.
TEST(AnsiCodePageSetting, CodePages0And3Follow932) {
  EXPECT_EQ(AnsiCodePage(), 932u);
  EXPECT_EQ(ResolveCodePage(kCodePageAnsi), 932u);
  EXPECT_EQ(ResolveCodePage(kCodePageThreadAnsi), 932u);
  EXPECT_EQ(ResolveCodePage(1252), 1252u);

  const std::string sjis = "\x93\xFA\x96\x7B \xB6\xC0";
  const std::u16string text = u"\u65E5\u672C \uFF76\uFF80";
  for (uint32_t cp : {kCodePageAnsi, kCodePageThreadAnsi}) {
    std::u16string wide;
    ASSERT_TRUE(MultiByteToWide(cp, sjis, wide));
    EXPECT_EQ(wide, text);
    std::string bytes;
    ASSERT_TRUE(WideToMultiByte(cp, text, bytes));
    EXPECT_EQ(bytes, sjis);
  }
}

}  // namespace
}  // namespace platform
