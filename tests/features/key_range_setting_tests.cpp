/*
 * Tests CKeyRangeSetting, a numeric setting with a minimum, a maximum and a unit, together with
 * CKeyScaleRange and CKeyCopiesRange. The value is kept in points. For millimetre keys it is
 * converted by 72 / 25.4 on the way in and shown in millimetres again. SetFromText parses the
 * number and clamps it to the range, while the binary form stores the raw 8-byte double with no
 * clamping. The text shows whole numbers without decimals and other numbers with six. Feature code
 * fills the template with that shown text. CKeyScaleRange writes the percentage as a fraction, and
 * CKeyCopiesRange reads the "*num copies" setting from the context's KVCache.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "features/feature_context.h"
#include "features/key_range_setting.h"
#include "model/kv_cache.h"
#include "model/str_soup.h"
#include "tests/features/record_builder.h"
#include "tests/features/setting_fixture.h"

namespace {

using RangeTest = SettingFixture;

TEST_F(RangeTest, MillimetreMarginShownInMillimetresKeptInPoints) {
  // The millimetre default 12.7 is stored as 12.7 × 72 / 25.4 = 36 points, and the text shows
  // "12.700000" again.
  const auto margin = MakeRange(u"*ZQBookMargin", kNoSlot, 0, 50, 12.7);
  EXPECT_EQ(margin->UnitIndex(), kUnitMillimetres);
  EXPECT_NEAR(margin->Value(), 36.0, 1e-12);
  EXPECT_EQ(Text(*margin), std::u16string(u"*ZQBookMargin\0"
                                          u"12.700000\0\0",
                                          25));

  EXPECT_EQ(margin->SetFromText(&soup, nullptr, nullptr, u"60"), 1);
  // 60 is above the maximum of 50, so it becomes 50 × 72 / 25.4 ≈ 141.732 points. -3 becomes the
  // minimum, 0.
  EXPECT_EQ(margin->Value(), 141.73228346456693);
  EXPECT_EQ(margin->SetFromText(&soup, nullptr, nullptr, u"-3"), 1);
  EXPECT_EQ(margin->Value(), 0.0);
  EXPECT_EQ(margin->SetFromText(&soup, nullptr, nullptr, u"25.4"), 1);
  EXPECT_NEAR(margin->Value(), 72.0, 1e-12);
}

TEST_F(RangeTest, UnitsOfTheFeatureKeys) {
  struct Case {
    const char16_t* keyword;
    int32_t unit;
    double stored;  // of a default of 10
  };
  // The unit comes from the keyword: "*num copies" and "*ZQScale" have none, the two book keys use
  // millimetres, and every other key uses points.
  const Case cases[] = {
      {u"*num copies", kUnitNone, 10},
      {u"*ZQBookMargin", kUnitMillimetres, 10 * 72 / 25.4},
      {u"*ZQBookSpine", kUnitMillimetres, 10 * 72 / 25.4},
      {u"*ZQScale", kUnitNone, 10},
      {u"*AnyOtherRange", kUnitPoints, 10},
  };
  for (const Case& c : cases) {
    const auto range = MakeRange(c.keyword, kNoSlot, 0, 100, 10);
    EXPECT_EQ(range->UnitIndex(), c.unit);
    EXPECT_DOUBLE_EQ(range->Value(), c.stored);
  }
  // The default is not clamped when the setting is made.
  EXPECT_EQ(MakeRange(u"*Points", kNoSlot, 0, 1, 50)->Value(), 50.0);
}

TEST_F(RangeTest, TextShowsWholeNumbersWithoutDecimals) {
  struct Case {
    const char16_t* input;
    const char16_t* shown;
  };
  // Leading spaces, a plus sign and exponents are read, and trailing letters are ignored. Text
  // with no number, "nan" and "inf" all give 0. 1e400 and -1e400 are clamped to ±1000, and 1e-400
  // gives 0.
  const Case cases[] = {
      {u"5", u"5"},
      {u"5.25", u"5.250000"},
      {u"0", u"0"},
      {u"  7.5", u"7.500000"},
      {u"+8", u"8"},
      {u"1e2", u"100"},
      {u"3abc", u"3"},
      {u"abc", u"0"},
      {u"", u"0"},
      {u"nan", u"0"},
      {u"1e400", u"1000"},
      {u"-1e400", u"-1000"},
      {u"1e-400", u"0"},
      {u"inf", u"0"},
      {u"-0.5", u"-0.500000"},
  };
  const auto range = MakeRange(u"*Points", kNoSlot, -1000, 1000, 0);
  for (const Case& c : cases) {
    ASSERT_EQ(range->SetFromText(&soup, nullptr, nullptr, c.input), 1);
    EXPECT_EQ(Value(*range), std::u16string(c.shown)) << Narrow(c.input);
  }
  // A null soup or a null text returns 0.
  EXPECT_EQ(range->SetFromText(nullptr, nullptr, nullptr, u"5"), 0);
  EXPECT_EQ(range->SetFromText(&soup, nullptr, nullptr, nullptr), 0);
}

TEST_F(RangeTest, TextSizesAndRefusals) {
  const auto range = MakeRange(u"*Points", kNoSlot, 0, 100, 5);
  // A larger buffer: written, and the exact size returned.
  std::u16string buffer(40, u'#');
  // The text form is "*Points" (7), a NUL, "5", a NUL and a final NUL: 11 units. Units beyond
  // those 11 are left alone.
  EXPECT_EQ(range->GetText(&soup, buffer.data(), 40), 7u + 1 + 1 + 2);
  EXPECT_EQ(buffer.substr(0, 11), std::u16string(u"*Points\0"
                                                 u"5\0\0",
                                                 11));
  EXPECT_EQ(buffer[11], u'#');
  // A short one is not touched.
  std::u16string small(10, u'#');
  // A buffer too small gets the needed size back and no writes.
  EXPECT_EQ(range->GetText(&soup, small.data(), 10), 11u);
  EXPECT_EQ(small, std::u16string(10, u'#'));
  EXPECT_EQ(range->GetText(nullptr, nullptr, 0), 0u);
  // A setting whose key is kNoSlot has no text.
  EXPECT_EQ(CKeyRangeSetting(kNoSlot, kNoSlot, kUnitPoints, 1, 0, 2).GetText(&soup, nullptr, 0),
            0u);
  // A number longer than 63 characters is refused rather than cut.
  range->SetBinary(nullptr, DoubleBytes(1e300).data(), 8);
  EXPECT_EQ(range->GetText(&soup, nullptr, 0), 0u);
}

TEST_F(RangeTest, EqualityRoundsValuesToAThousandth) {
  struct Case {
    double left, right;
    bool equal;
  };
  // Values are compared after rounding to thousandths. 10.0004 and 9.9996 both round to 10.000;
  // 10.0006 rounds to 10.001 and 10.002 stays 10.002, so those differ.
  const Case cases[] = {
      {10.0, 10.0004, true},
      {10.0, 10.002, false},
      {10.0, 9.9996, true},
      {10.0004, 10.0006, false},
  };
  for (const Case& c : cases) {
    const CKeyRangeSetting left(soup.Intern(u"*R"), kNoSlot, kUnitPoints, c.left, 0, 100);
    const CKeyRangeSetting right(soup.Intern(u"*R"), kNoSlot, kUnitPoints, c.right, 0, 100);
    EXPECT_EQ(left == &right, c.equal) << c.left << " " << c.right;
    EXPECT_EQ(left != &right, !c.equal);
  }
  const CKeyRangeSetting base(soup.Intern(u"*R"), kNoSlot, kUnitPoints, 10, 0, 100);
  const CKeyRangeSetting otherMaximum(soup.Intern(u"*R"), kNoSlot, kUnitPoints, 10, 0, 100.0001);
  const CKeyRangeSetting otherUnit(soup.Intern(u"*R"), kNoSlot, kUnitInches, 10, 0, 100);
  const CKeyRangeSetting noLimits(soup.Intern(u"*R"), kNoSlot, kUnitPoints, 10, 0, 100, true);
  const CKeyScaleRange scale(base);
  // Besides the value, IsEqual compares the maximum, the unit, the final constructor flag and the
  // concrete class.
  EXPECT_FALSE(base.IsEqual(&otherMaximum));
  EXPECT_FALSE(base.IsEqual(&otherUnit));
  EXPECT_FALSE(base.IsEqual(&noLimits));
  EXPECT_FALSE(base.IsEqual(&scale));
  EXPECT_TRUE(scale.IsEqual(scale.Clone().get()));
  EXPECT_TRUE(base.IsEqual(base.Clone().get()));
}

TEST_F(RangeTest, BinaryIsTheUnclampedDouble) {
  const auto range = MakeRange(u"*Points", kNoSlot, 0, 10, 5);
  std::vector<uint8_t> bytes(8, 0xAA);
  EXPECT_EQ(range->GetBinary(nullptr, bytes.data(), 7), 8u);
  EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0xAA));
  EXPECT_EQ(range->GetBinary(nullptr, bytes.data(), 8), 8u);
  // 5.0 in IEEE little-endian form is 0x4014000000000000.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x14, 0x40}));  // 5.0

  const std::vector<uint8_t> big = DoubleBytes(100);
  // Seven bytes, or a null source, return 0 and keep 5.0. 100 is then taken even though the
  // maximum is 10.
  EXPECT_EQ(range->SetBinary(nullptr, big.data(), 7), 0u);
  EXPECT_EQ(range->SetBinary(nullptr, nullptr, 8), 0u);
  EXPECT_EQ(range->Value(), 5.0);
  EXPECT_EQ(range->SetBinary(nullptr, big.data(), 8), 8u);
  EXPECT_EQ(range->Value(), 100.0);
  EXPECT_EQ(Value(*range), u"100");

  const std::vector<uint8_t> nan = DoubleBytes(std::numeric_limits<double>::quiet_NaN());
  // A NaN is refused with 0, and the value stays 100.
  EXPECT_EQ(range->SetBinary(nullptr, nan.data(), 8), 0u);
  EXPECT_EQ(range->Value(), 100.0);
}

// Damaged records with numbers that are not finite make no setting.
TEST_F(RangeTest, RecordsWithNonFiniteNumbersAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const SoupSlotID key = soup.Intern(u"*Points");
  for (const auto& [minimum, maximum, value] :
       {std::tuple{nan, 10.0, 5.0}, {0.0, inf, 5.0}, {0.0, 10.0, nan}, {-inf, 10.0, 5.0}}) {
    const auto record = RangeRecord(key, kNoSlot, minimum, maximum, value);
    EXPECT_EQ(CKeyRangeSetting::Create(&soup, record.data()), nullptr)
        << minimum << " " << maximum << " " << value;
  }
  EXPECT_NE(CKeyRangeSetting::Create(&soup, RangeRecord(key, kNoSlot, 0, 10, 5).data()), nullptr);
}

TEST_F(RangeTest, FeatureCodeSubstitutesTheShownValue) {
  const SoupSlotID templ = soup.Intern(u"<</Spine <*ZQBookSpine>>> setpagedevice <*ZQBookSpine>");
  const auto spine = MakeRange(u"*ZQBookSpine", templ, 0, 100, 2.5);
  // Every placeholder receives the shown text "2.500000"; the spine stores points but shows
  // millimetres.
  EXPECT_EQ(CodeA(*spine),
            "%%BeginFeature: *ZQBookSpine 2.500000\r\n"
            "  <</Spine 2.500000>> setpagedevice 2.500000\r\n"
            "%%EndFeature\r\n");
  EXPECT_EQ(CodeW(*spine), Wide(CodeA(*spine)));
  EXPECT_EQ(std::u16string(spine->GetCodeTemplate(&context)),
            u"<</Spine <*ZQBookSpine>>> setpagedevice <*ZQBookSpine>");

  // Without a template the block carries the empty option.
  const auto plain = MakeRange(u"*Points", kNoSlot, 0, 100, 12);
  EXPECT_EQ(plain->GetCodeTemplate(&context), nullptr);
  // Without a template the block carries "%%EmptyOption". A null context gives 0.
  EXPECT_EQ(CodeA(*plain), "%%BeginFeature: *Points 12\r\n  %%EmptyOption\r\n%%EndFeature\r\n");
  EXPECT_EQ(plain->GetFeatureCodeA(nullptr, nullptr, 0), 0u);
}

TEST_F(RangeTest, NoMinSuppressesTheCodeAtTheMinimum) {
  const auto flagged = MakeRange(u"*Gutter", kNoSlot, 1, 100, 1);
  // The flag is set after the range is made and still takes effect, so it is read when the code is
  // produced. Either the "*PPXFlags" entry or the key's own parameter works.
  SetFlags(u"*Gutter", u"NoMin", /*underPPXFlags=*/true);
  const auto own = MakeRange(u"*Own", kNoSlot, 1, 100, 1);
  SetFlags(u"*Own", u"NoMin", /*underPPXFlags=*/false);
  const auto unflagged = MakeRange(u"*Plain", kNoSlot, 1, 100, 1);

  EXPECT_EQ(CodeA(*flagged), "");
  EXPECT_EQ(CodeA(*own), "");
  EXPECT_NE(CodeA(*unflagged), "");
  // One step above the minimum the block is emitted.
  flagged->SetFromText(&soup, nullptr, nullptr, u"2");
  EXPECT_EQ(CodeA(*flagged), "%%BeginFeature: *Gutter 2\r\n  %%EmptyOption\r\n%%EndFeature\r\n");
  // Below the minimum (through the unclamped binary form) counts as at it.
  flagged->SetBinary(nullptr, DoubleBytes(0.5).data(), 8);
  EXPECT_EQ(CodeA(*flagged), "");
}

TEST_F(RangeTest, ScaleBlockNamesThePercentageCodeCarriesTheFraction) {
  const SoupSlotID templ = soup.Intern(u"<</Scale <*ZQScale>>> setpagedevice");
  struct Case {
    const char16_t* value;
    const char* expected;
  };
  // The block line shows the percentage; the code carries value ÷ 100 with two decimals, so 12.5
  // gives "0.12".
  const Case cases[] = {
      {u"100",
       "%%BeginFeature: *ZQScale 100\r\n  <</Scale 1.00>> setpagedevice\r\n%%EndFeature\r\n"},
      {u"85", "%%BeginFeature: *ZQScale 85\r\n  <</Scale 0.85>> setpagedevice\r\n%%EndFeature\r\n"},
      {u"12.5",
       "%%BeginFeature: *ZQScale 12.500000\r\n  <</Scale 0.12>> setpagedevice\r\n"
       "%%EndFeature\r\n"},
  };
  const auto scale = std::make_unique<CKeyScaleRange>(*MakeRange(u"*ZQScale", templ, 1, 400, 100));
  for (const Case& c : cases) {
    scale->SetFromText(&soup, nullptr, nullptr, c.value);
    EXPECT_EQ(CodeA(*scale), c.expected);
    EXPECT_EQ(CodeW(*scale), Wide(c.expected));
  }
  // No template, no code.
  const CKeyScaleRange bare(*MakeRange(u"*ZQScale", kNoSlot, 1, 400, 100));
  EXPECT_EQ(bare.GetFeatureCodeA(&context, nullptr, 0), 0u);
  // An empty template string counts the same as no template.
  const CKeyScaleRange empty(*MakeRange(u"*ZQScale", soup.Intern(u""), 1, 400, 100));
  EXPECT_EQ(empty.GetFeatureCodeA(&context, nullptr, 0), 0u);
}

TEST_F(RangeTest, CopiesBlockFromTheJobsCopyCount) {
  const CKeyCopiesRange copies(*MakeRange(u"*ZQ_NUMCOPIES", kNoSlot, 1, 999, 1));
  KVCache cache;
  context.cache = &cache;

  // The size query returns 81 in both widths even before any copy count exists, and the write
  // returns the block length plus the NUL.
  EXPECT_EQ(copies.GetFeatureCodeA(&context, nullptr, 0), 81u);
  EXPECT_EQ(copies.GetFeatureCodeW(&context, nullptr, 0), 81u);
  std::string buffer(81, '#');
  // No "*num copies" setting yet.
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 81), 0u);

  const auto count = MakeRange(u"*num copies", kNoSlot, 1, 999, 3);
  cache.Put(count.get(), false);
  // An 80-unit buffer is refused and keeps its '#' fill.
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 80), 0u);
  EXPECT_EQ(buffer, std::string(81, '#'));
  const std::string block = "%%BeginNonPPDFeature: NumCopies 3\r\n%%EndNonPPDFeature\r\n";
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 81), block.size() + 1);
  EXPECT_EQ(std::string(buffer.c_str()), block);
  std::u16string wide(81, u'#');
  EXPECT_EQ(copies.GetFeatureCodeW(&context, wide.data(), 81), block.size() + 1);
  EXPECT_EQ(std::u16string(wide.c_str()), Wide(block));

  // A "*num copies" setting that is not a range counts as none.
  cache.Put(std::make_unique<CKeyCopiesRange>(*count).get(), false);
  // A CKeyCopiesRange for the same key is still a range, and the count 3 is read from it.
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 81), block.size() + 1);
  cache.Clear();
  const FakeSetting notRange(count->KeyId(), kNoSlot);
  cache.Put(&notRange, false);
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 81), 0u);

  // A count beyond an integer is refused, not converted.
  cache.Clear();
  // 1e12 fits the range's limits, yet no block is written for it.
  const CKeyRangeSetting huge(count->KeyId(), kNoSlot, kUnitNone, 1e12, 1, 1e13);
  cache.Put(&huge, false);
  EXPECT_EQ(copies.GetFeatureCodeA(&context, buffer.data(), 81), 0u);

  EXPECT_EQ(copies.GetFeatureCodeA(nullptr, nullptr, 0), 0u);
  // A context without a soup, like a null one, gives 0.
  FeatureContext noSoup;
  EXPECT_EQ(copies.GetFeatureCodeA(&noSoup, nullptr, 0), 0u);
}

}  // namespace
