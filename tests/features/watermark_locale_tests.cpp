// Watermark resources under a process locale whose decimal separator is ",": the numbers
// of the resource still use ".". The test's CMake points LOCPATH at a generated de_DE.UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "features/watermark_resource.h"

// glibc's setlocale builds the LOCPATH search list and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

TEST(WatermarkLocale, NumbersUseADotUnderACommaLocale) {
  const std::string previous = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "de_DE.UTF-8 unavailable: localedef and the locales sources are needed";
  char reference[16];
  std::snprintf(reference, sizeof reference, "%.1f", 2.5);
  EXPECT_STREQ(reference, "2,5") << "the locale is not in effect";

  const auto watermark = ParseWatermark(u"0,0,128,64,255,0,0,0,455,0,0,72,Helvetica,COPY");
  ASSERT_TRUE(watermark);
  WatermarkJob english;
  english.languageCode = u"en";
  WatermarkJob french;
  french.languageCode = u"fr";
  const auto four = BuildWatermarkResource(*watermark, english);
  const auto three = BuildWatermarkResource(*watermark, french);
  setlocale(LC_ALL, previous.c_str());

  ASSERT_TRUE(four);
  ASSERT_TRUE(three);
  EXPECT_NE(four->find(u"{0.50 0.25 1.00 setrgbcolor}"), std::u16string::npos);
  EXPECT_NE(four->find(u"/Angle 45.0 def"), std::u16string::npos);
  EXPECT_NE(three->find(u"{0.501961 0.250980 1.000000 setrgbcolor}"), std::u16string::npos);
  EXPECT_NE(three->find(u"/Angle 45.000000 def"), std::u16string::npos);
  EXPECT_EQ(four->find(u','), std::u16string::npos);
}

}  // namespace
