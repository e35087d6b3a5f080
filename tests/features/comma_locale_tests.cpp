// Range values read and written with "." while the process locale says ",". The build
// generates de_DE.UTF-8 into LOCPATH with localedef.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "features/key_range_setting.h"
#include "tests/features/setting_fixture.h"

// glibc's setlocale builds the LOCPATH search list and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace {

class CommaLocaleTest : public SettingFixture {
 protected:
  void SetUp() override {
    previous_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 unavailable: localedef and the locale sources are needed";
    char reference[16];
    std::snprintf(reference, sizeof reference, "%.1f", 2.5);
    ASSERT_STREQ(reference, "2,5") << "the locale is not in effect";
  }
  void TearDown() override { setlocale(LC_ALL, previous_.c_str()); }

 private:
  std::string previous_;
};

TEST_F(CommaLocaleTest, RangesUseTheDecimalPoint) {
  const auto margin = MakeRange(u"*ZQBookMargin", kNoSlot, 0, 50, 12.7);
  EXPECT_EQ(Value(*margin), u"12.700000");
  EXPECT_EQ(margin->SetFromText(&soup, nullptr, nullptr, u"2.5"), 1);
  EXPECT_EQ(Value(*margin), u"2.500000");
  // A comma ends the number, as it does in the "C" locale.
  EXPECT_EQ(margin->SetFromText(&soup, nullptr, nullptr, u"3,5"), 1);
  EXPECT_EQ(Value(*margin), u"3");

  const SoupSlotID templ = soup.Intern(u"<</Scale <*ZQScale>>> setpagedevice");
  const CKeyScaleRange scale(*MakeRange(u"*ZQScale", templ, 1, 400, 85));
  EXPECT_EQ(CodeA(scale),
            "%%BeginFeature: *ZQScale 85\r\n  <</Scale 0.85>> setpagedevice\r\n%%EndFeature\r\n");
}

}  // namespace
