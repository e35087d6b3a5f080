/*
 * Tests CKeySoupSetting, whose binary area has twice the reserved size of its record and holds the
 * caller's saved string soup. GetBinary and SetBinary always report the full area size; they write
 * or read only when the buffer is large enough, and without a soup they write zeros. Every test
 * shares a setting with 2048 reserved, so its area is 4096 bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/key_soup_setting.h"
#include "model/str_soup.h"
#include "tests/features/record_builder.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

class SoupSettingTest : public testing::Test {
 protected:
  void SetUp() override {
    key = soup.Intern(u"*ZQStringSoup");
    // Create takes only the record; the soup is given later to each binary call.
    setting = CKeySoupSetting::Create(SoupRecord(key, 2048).data());
    ASSERT_NE(setting, nullptr);
  }

  Soup soup;
  SoupSlotID key;
  std::unique_ptr<CKeySoupSetting> setting;
};

TEST_F(SoupSettingTest, AreaIsTwiceTheReservedSize) {
  EXPECT_EQ(setting->ReservedSize(), 2048);
  EXPECT_EQ(setting->KeyId(), key);
  // Size queries with a null buffer, with or without a soup, report the 4096-byte area.
  EXPECT_EQ(setting->GetBinary(nullptr, nullptr, 0), 4096u);
  EXPECT_EQ(setting->GetBinary(&soup, nullptr, 0), 4096u);
  std::vector<uint8_t> area(4096);
  EXPECT_EQ(setting->GetBinary(&soup, area.data(), 4096), 4096u);
  // SetBinary with no soup still reports the full size.
  EXPECT_EQ(setting->SetBinary(nullptr, area.data(), 4096), 4096u);
  // A note record, or no record, makes no soup setting.
  EXPECT_EQ(CKeySoupSetting::Create(NoteRecord(key, kNoSlot, kNoSlot, 4).data()), nullptr);
  EXPECT_EQ(CKeySoupSetting::Create(nullptr), nullptr);
}

TEST_F(SoupSettingTest, AreaCarriesTheSoup) {
  soup.Intern(u"*PageSize");
  soup.Intern(u"A4");
  soup.Intern(u"J\u00F6rg");
  // Save with a null buffer returns the size of the saved block, which must fit the area for the
  // copy to take place.
  const uint32_t blockSize = soup.Save(nullptr, 0);
  ASSERT_LT(blockSize, 4096u);

  // The buffer is four bytes larger than the area and prefilled, so both the block copy and the
  // clearing of the rest can be checked.
  std::vector<uint8_t> area(4100, 0xAA);
  EXPECT_EQ(setting->GetBinary(&soup, area.data(), 4100), 4096u);
  std::vector<uint8_t> block(blockSize);
  soup.Save(block.data(), blockSize);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), area.begin()));
  // The whole buffer is cleared, not only the area.
  EXPECT_TRUE(std::all_of(area.begin() + blockSize, area.end(), [](uint8_t b) { return b == 0; }));

  Soup restored;
  // Loading into a fresh soup must rebuild every string at the same slot, including the non-ASCII
  // one.
  EXPECT_EQ(setting->SetBinary(&restored, area.data(), 4096), 4096u);
  ASSERT_EQ(restored.GetCount(), soup.GetCount());
  for (int32_t slot = 0; slot < static_cast<int32_t>(soup.GetCount()); ++slot) {
    EXPECT_EQ(std::u16string(restored.GetString(SoupSlotID(slot))),
              std::u16string(soup.GetString(SoupSlotID(slot))));
  }
}

TEST_F(SoupSettingTest, ShortBuffersAreNeitherReadNorWritten) {
  soup.Intern(u"kept");
  // One byte short of the area: GetBinary writes nothing, and SetBinary with this buffer or a null
  // one leaves the soup unchanged.
  std::vector<uint8_t> area(4095, 0xAA);
  EXPECT_EQ(setting->GetBinary(&soup, area.data(), 4095), 4096u);
  EXPECT_EQ(area, std::vector<uint8_t>(4095, 0xAA));
  EXPECT_EQ(setting->SetBinary(&soup, area.data(), 4095), 4096u);
  EXPECT_EQ(setting->SetBinary(&soup, nullptr, 4096), 4096u);
  EXPECT_EQ(soup.Find(u"kept").IsNone(), false);

  // Without a soup the area is all zero.
  std::vector<uint8_t> empty(4096, 0xAA);
  EXPECT_EQ(setting->GetBinary(nullptr, empty.data(), 4096), 4096u);
  EXPECT_EQ(empty, std::vector<uint8_t>(4096, 0));
}

TEST_F(SoupSettingTest, SoupTooLargeForTheAreaIsNotSaved) {
  // Reserving 8 gives a 16-byte area, which twenty strings cannot fit into.
  const auto small = CKeySoupSetting::Create(SoupRecord(key, 8).data());
  for (int i = 0; i < 20; ++i) soup.InternString(std::u16string(u"string ") + char16_t(u'a' + i));
  std::vector<uint8_t> area(4096, 0xAA);
  // The area size is still returned, but no block is written, and the whole 4096-byte buffer is
  // zeroed.
  EXPECT_EQ(small->GetBinary(&soup, area.data(), 4096), 16u);
  EXPECT_EQ(area, std::vector<uint8_t>(4096, 0));
}

TEST_F(SoupSettingTest, NoTextNoCode) {
  EXPECT_EQ(setting->GetText(&soup, nullptr, 0), 0u);
  EXPECT_EQ(setting->SetFromText(&soup, nullptr, nullptr, u"x"), 0);
  EXPECT_EQ(setting->GetCodeTemplate(nullptr), nullptr);
  EXPECT_EQ(setting->GetFeatureCodeA(nullptr, nullptr, 0), 0u);
  // CompileOptions accepts a soup record with 1 and a null record with 0.
  EXPECT_EQ(setting->CompileOptions(SoupRecord(key, 4).data(), nullptr), 1);
  EXPECT_EQ(setting->CompileOptions(nullptr, nullptr), 0);
}

TEST_F(SoupSettingTest, EqualityIgnoresTheReservedSize) {
  // Reserved sizes of 16 and 2048 still compare equal, because only the key counts.
  const auto other = CKeySoupSetting::Create(SoupRecord(key, 16).data());
  EXPECT_TRUE(*setting == other.get());
  const auto otherKey = CKeySoupSetting::Create(SoupRecord(soup.Intern(u"*X"), 2048).data());
  EXPECT_TRUE(*setting != otherKey.get());
  const std::unique_ptr<CKeySetting> clone = setting->Clone();
  EXPECT_TRUE(setting->IsEqual(clone.get()));
  // The clone keeps the reserved size even though equality ignores it.
  EXPECT_EQ(static_cast<CKeySoupSetting*>(clone.get())->ReservedSize(), 2048);
}

}  // namespace
