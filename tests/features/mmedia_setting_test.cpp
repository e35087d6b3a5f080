/*
 * Tests CKeyMMediaSetting, a grid of optional texts whose size is rows by columns. A text list
 * entry, a feature block or a binary cell exists only for each filled cell, in row-major order.
 * Cells are filled by keywords: RangeNumR selects column 0 of row R, and RangePropR_C selects
 * column C+1. In the binary form each cell is a little-endian 32-bit slot of the caller's soup
 * plus one, with 0 for an empty cell.
 */
#include "features/mmedia_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/little_endian.h"
#include "features/feature_context.h"
#include "model/str_soup.h"

namespace {

using namespace std::literals;
using Soup = CStrSoupTmplt<LessSensitive>;

// A text list (name, NUL, value, NUL, ..., NUL) as one string.
std::u16string TextOf(const CKeyMMediaSetting& setting) {
  // The first call only measures; the second fills a buffer prefilled with '#' so any unwritten
  // units show.
  const uint32_t needed = setting.GetText(nullptr, nullptr, 0);
  std::u16string buffer(needed, u'#');
  const uint32_t size = setting.GetText(nullptr, buffer.data(), needed);
  // The result is cut to the smaller of the measured size and the returned size, because a short
  // buffer may report more than it holds.
  buffer.resize(size < needed ? size : needed);
  return buffer;
}

std::string FeatureCodeOf(const CKeyMMediaSetting& setting, FeatureContext& context) {
  const uint32_t needed = setting.GetFeatureCodeA(&context, nullptr, 0);
  // The two markers keep a zero size query apart from a failed write.
  if (needed == 0) return "<none>";
  std::string buffer(needed, '#');
  const uint32_t size = setting.GetFeatureCodeA(&context, buffer.data(), needed);
  if (size == 0) return "<failed>";
  return std::string(buffer.c_str());
}

class MixedMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = soup_.Intern(u"*ZQMixedMedia");
    // Feature code reads cell texts through the context's soup, so the fixture points it at its
    // own soup.
    context_.soup = &soup_;
  }

  // The 2 x 3 grid of the examples: range 1 is 5-10 and uses transparencies.
  std::unique_ptr<CKeyMMediaSetting> Example() {
    auto setting = std::make_unique<CKeyMMediaSetting>(key_, 2, 3);
    EXPECT_EQ(setting->SetFromText(&soup_, nullptr, u"RangeNum1", u"5-10"), 1);
    EXPECT_EQ(setting->SetFromText(&soup_, nullptr, u"RangeProp1_1", u"Transparency"), 1);
    return setting;
  }

  Soup soup_;
  SoupSlotID key_;
  FeatureContext context_;
};

// The text list prefixes each keyword with '*', while feature blocks use the bare keyword and
// always write an empty option.
TEST_F(MixedMedia, FilledCellsGiveTextEntriesAndFeatureBlocksInGridOrder) {
  const auto example = Example();
  const CKeyMMediaSetting& setting = *example;
  EXPECT_EQ(TextOf(setting), u"*RangeNum1\0005-10\0*RangeProp1_1\0Transparency\0\0"sv);
  // The size query counts an upper bound per entry.
  EXPECT_EQ(setting.GetText(nullptr, nullptr, 0), (4 + 29) + (12 + 33) + 1u);

  EXPECT_EQ(FeatureCodeOf(setting, context_),
            "%%BeginFeature: RangeNum1 5-10\r\n  %%EmptyOption\r\n%%EndFeature\r\n"
            "%%BeginFeature: RangeProp1_1 Transparency\r\n  %%EmptyOption\r\n%%EndFeature\r\n");
  // The wide form carries the same text; only the first block, 32 units long, is compared.
  const uint32_t needed = setting.GetFeatureCodeW(&context_, nullptr, 0);
  std::u16string wide(needed, u'#');
  ASSERT_NE(setting.GetFeatureCodeW(&context_, wide.data(), needed), 0u);
  EXPECT_EQ(std::u16string(wide.c_str()).substr(0, 32), u"%%BeginFeature: RangeNum1 5-10\r\n");
}

TEST_F(MixedMedia, EmptyGridWritesNothing) {
  const CKeyMMediaSetting setting(key_, 2, 3);
  EXPECT_EQ(setting.GetText(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(setting.GetFeatureCodeA(&context_, nullptr, 0), 0u);
  FeatureContext noSoup;
  // A filled grid under a context with no soup gives no feature code.
  EXPECT_EQ(Example()->GetFeatureCodeA(&noSoup, nullptr, 0), 0u);
}

TEST_F(MixedMedia, KeywordSelectsTheCell) {
  struct Case {
    const char16_t* keyword;
    int result;
  };
  // Keywords are matched without regard to case. RangeProp0_2 would need a fourth column and
  // RangeProp2_0 a third row, so both are refused, as are a negative index and a missing one.
  for (const Case& c : {Case{u"rangeprop0_1", 1}, Case{u"RANGENUM0", 1}, Case{u"RangeProp1_0", 1},
                        Case{u"RangeProp0_2", 0}, Case{u"RangeProp0", 0}, Case{u"RangeNum2", 0},
                        Case{u"RangeNum-1", 0}, Case{u"RangeNum", 0}, Case{u"RangeProp2_0", 0},
                        Case{u"Range1", 0}, Case{u"", 0}}) {
    CKeyMMediaSetting setting(key_, 2, 3);
    EXPECT_EQ(setting.SetFromText(&soup_, nullptr, c.keyword, u"Plain"), c.result)
        << std::string(c.keyword, c.keyword + std::char_traits<char16_t>::length(c.keyword));
  }
  CKeyMMediaSetting setting(key_, 2, 3);
  ASSERT_EQ(setting.SetFromText(&soup_, nullptr, u"rangeprop0_1", u"Plain"), 1);
  // RangeProp0_1 fills row 0, column 2, leaving column 1 empty.
  EXPECT_EQ(std::u16string(setting.CellText(0, 2)), u"Plain");
  EXPECT_EQ(setting.CellText(0, 1), nullptr);
  // A null keyword or a null value is refused.
  EXPECT_EQ(setting.SetFromText(&soup_, nullptr, nullptr, u"x"), 0);
  EXPECT_EQ(setting.SetFromText(&soup_, nullptr, u"RangeNum0", nullptr), 0);
}

TEST_F(MixedMedia, EqualityIgnoresTheGrid) {
  const auto example = Example();
  const CKeyMMediaSetting& filled = *example;
  const CKeyMMediaSetting empty(key_, 2, 3);
  // Equality compares only the key, so a filled grid equals an empty one with the same key, and
  // nothing equals null.
  EXPECT_TRUE(filled.IsEqual(&empty));
  EXPECT_TRUE(filled == &empty);
  EXPECT_FALSE(filled != &empty);
  const CKeyMMediaSetting otherKey(soup_.Intern(u"*Other"), 2, 3);
  EXPECT_FALSE(filled.IsEqual(&otherKey));
  EXPECT_FALSE(filled.IsEqual(nullptr));
}

TEST_F(MixedMedia, BinaryFormCarriesTheTextsThroughTheCallersSoup) {
  const auto example = Example();
  const CKeyMMediaSetting& source = *example;
  // Six cells of four bytes each make 24. Cell (1, 0) is at offset (1 * 3 + 0) * 4 = 12 and holds
  // the slot of "5-10" plus one, while the empty cell (0, 0) holds 0.
  EXPECT_EQ(source.GetBinary(&soup_, nullptr, 0), 24u);
  std::vector<uint8_t> bytes(24);
  ASSERT_EQ(source.GetBinary(&soup_, bytes.data(), 24), 24u);
  EXPECT_EQ(LoadLE32(bytes.data()), 0u);
  EXPECT_EQ(soup_.GetString(SoupSlotID(int32_t(LoadLE32(bytes.data() + 12)) - 1)),
            std::u16string(u"5-10"));

  CKeyMMediaSetting copy(key_, 2, 3);
  ASSERT_EQ(copy.SetFromText(&soup_, nullptr, u"RangeNum0", u"Gone"), 1);
  // SetBinary replaces every cell, so the "Gone" text in cell (0, 0) is cleared and the copy's
  // list matches the source.
  EXPECT_EQ(copy.SetBinary(&soup_, bytes.data(), 24), 24u);
  EXPECT_EQ(TextOf(copy), TextOf(source));

  // Without a soup every cell is written as 0; a short buffer is left alone.
  std::vector<uint8_t> zeros(24, 0xEE);
  EXPECT_EQ(source.GetBinary(nullptr, zeros.data(), 24), 24u);
  EXPECT_EQ(zeros, std::vector<uint8_t>(24, 0));
  // A buffer one byte short still reports 24 but changes nothing.
  EXPECT_EQ(copy.SetBinary(&soup_, bytes.data(), 23), 24u);
  EXPECT_EQ(TextOf(copy), TextOf(source));
}

TEST_F(MixedMedia, CellsNamingNoStringOfTheSoupAreCleared) {
  std::vector<uint8_t> bytes(24, 0);
  // Only cell (1, 0) names a real slot; a slot past the soup's end and a negative one each leave
  // their cell empty.
  StoreLE32(bytes.data(), 100000);                                           // no such slot
  StoreLE32(bytes.data() + 4, 0xFFFFFFFF);                                   // negative slot
  StoreLE32(bytes.data() + 12, uint32_t(soup_.Intern(u"1-2").Index()) + 1);  // (1, 0)
  CKeyMMediaSetting setting(key_, 2, 3);
  EXPECT_EQ(setting.SetBinary(&soup_, bytes.data(), 24), 24u);
  EXPECT_EQ(TextOf(setting),
            u"*RangeNum1\0"
            u"1-2\0\0"sv);
}

TEST_F(MixedMedia, CloneOutlivesItsSource) {
  auto source = Example();
  const std::unique_ptr<CKeySetting> clone = source->Clone();
  const std::u16string expected = TextOf(*source);
  // The clone must hold its own copies of the texts, since the source is destroyed before they are
  // read.
  source.reset();
  const auto* copy = dynamic_cast<const CKeyMMediaSetting*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TextOf(*copy), expected);
  EXPECT_EQ(copy->KeyId(), key_);
}

TEST_F(MixedMedia, SmallBufferKeepsTheListWhole) {
  const auto example = Example();
  const CKeyMMediaSetting& setting = *example;
  // Room for the first entry's bound, not for the second.
  std::u16string buffer(40, u'#');
  const uint32_t size = setting.GetText(nullptr, buffer.data(), 40);
  // The call returns more than 40, the size the whole list would need.
  EXPECT_GT(size, 40u);
  // Only the first entry is written, followed by the closing NUL so the partial list is still well
  // formed; the 23 units after it stay untouched.
  EXPECT_EQ(buffer.substr(0, 17), u"*RangeNum1\0005-10\0\0"sv);
  EXPECT_EQ(buffer.substr(17), std::u16string(23, u'#'));

  std::string code(70, '#');
  // Feature code that does not fit is not written partly: the call returns 0.
  EXPECT_EQ(setting.GetFeatureCodeA(&context_, code.data(), 70), 0u);
}

TEST_F(MixedMedia, MadeFromMixedMediaRecordsOnly) {
  // The record holds the kind at offset 0, its stated size at 2, the key's slot at 4, the row
  // count at 10 and the column count at 12.
  uint8_t record[14] = {};
  StoreLE16(record, 5);
  StoreLE16(record + 2, sizeof record);
  StoreLE16(record + 4, static_cast<uint16_t>(key_.Index()));
  StoreLE16(record + 10, 2);
  StoreLE16(record + 12, 3);
  const auto setting = CKeyMMediaSetting::Create(record);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->Rows(), 2u);
  EXPECT_EQ(setting->Columns(), 3u);
  EXPECT_EQ(setting->GetBinary(nullptr, nullptr, 0), 24u);
  // CompileOptions accepts the mixed-media record with 1.
  EXPECT_EQ(setting->CompileOptions(record, nullptr), 1);

  // The grid is bounded: a damaged record must not cost gigabytes per copy.
  StoreLE16(record + 10, 256);
  StoreLE16(record + 12, 256);
  // A 256 by 256 grid, 65536 cells, is still made, while 257 by 256, 65792 cells, and the larger
  // grids below are refused.
  EXPECT_NE(CKeyMMediaSetting::Create(record), nullptr);
  for (const auto& [rows, columns] : {std::pair{257, 256}, {0xFFFF, 0x3FFF}, {0xFFFF, 0xFFFF}}) {
    StoreLE16(record + 10, static_cast<uint16_t>(rows));
    StoreLE16(record + 12, static_cast<uint16_t>(columns));
    EXPECT_EQ(CKeyMMediaSetting::Create(record), nullptr) << rows << " x " << columns;
  }
  // Kind 3 is not a mixed-media record.
  StoreLE16(record, 3);
  EXPECT_EQ(CKeyMMediaSetting::Create(record), nullptr);
  StoreLE16(record, 5);
  StoreLE16(record + 2, 12);  // too short for the grid dimensions
  EXPECT_EQ(CKeyMMediaSetting::Create(record), nullptr);
  EXPECT_EQ(CKeyMMediaSetting::Create(nullptr), nullptr);
}

}  // namespace
