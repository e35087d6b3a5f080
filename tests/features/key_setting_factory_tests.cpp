#include <gtest/gtest.h>

#include <typeinfo>

#include "features/key_note_setting.h"
#include "features/key_opt_setting.h"
#include "features/key_range_setting.h"
#include "features/key_setting_factory.h"
#include "features/key_soup_setting.h"
#include "features/mmedia_setting.h"
#include "features/password_str.h"
#include "features/watermark_str.h"
#include "settings/str_soup.h"
#include "tests/features/record_builder.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

const std::type_info& ClassOf(const std::unique_ptr<CKeySetting>& setting) {
  return setting ? typeid(*setting) : typeid(void);
}

TEST(CreateKeySetting, GenericKindsByRecordKind) {
  Soup soup;
  const SoupSlotID key = soup.Intern(u"*Generic");
  struct Case {
    std::vector<uint8_t> record;
    const std::type_info& made;
  };
  const Case cases[] = {
      {OptionRecord(key, kNoSlot, {}), typeid(CKeyOptSetting)},
      {RangeRecord(key, kNoSlot, 0, 10, 5, 1), typeid(CKeyRangeSetting)},
      {RangeRecord(key, kNoSlot, 0, 10, 5, 2), typeid(CKeyRangeSetting)},
      {NoteRecord(key, kNoSlot, kNoSlot, 8), typeid(CKeyNoteSetting)},
      {SoupRecord(key, 16), typeid(CKeySoupSetting)},
      {MixedMediaRecord(key, 2, 3), typeid(CKeyMMediaSetting)},
      {RecordBuilder(6, key).Bytes(), typeid(void)},
      {RecordBuilder(7, key).Bytes(), typeid(void)},
      {RecordBuilder(-1, key).Bytes(), typeid(void)},
      {RecordBuilder(-32768, key).Bytes(), typeid(void)},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CKeySetting> setting = CreateKeySetting(&soup, c.record.data());
    EXPECT_EQ(ClassOf(setting), c.made) << "kind " << int16_t(c.record[0] | c.record[1] << 8);
    if (setting) {
      EXPECT_EQ(setting->KeyId(), key);
    }
  }
  EXPECT_EQ(CreateKeySetting(&soup, nullptr), nullptr);
  EXPECT_EQ(CreateKeySetting(nullptr, OptionRecord(key, kNoSlot, {}).data()), nullptr);
}

TEST(CreateKeySetting, SpecialKeysMakeTheirClass) {
  Soup soup;
  struct Case {
    const char16_t* keyword;
    std::vector<uint8_t> (*record)(SoupSlotID key);
    const std::type_info& made;
  };
  const auto note = [](SoupSlotID key) { return NoteRecord(key, kNoSlot, kNoSlot, 8); };
  const auto range = [](SoupSlotID key) { return RangeRecord(key, kNoSlot, 1, 999, 100); };
  const Case cases[] = {
      {u"*CustomPrintSize", note, typeid(CKeyCustPrintSz)},
      {u"*~ZQSimulation", note, typeid(CKeyHuemasterBiDi)},
      {u"*~ZQRGBOverride", note, typeid(CKeyHuemasterBiDi)},
      {u"*~ZQColorRendDict", note, typeid(CKeyHuemasterBiDi)},
      {u"*~ZQOutProfile", note, typeid(CKeyHuemasterBiDi)},
      {u"*ZQScale", range, typeid(CKeyScaleRange)},
      {u"*ZQ_NUMCOPIES", range, typeid(CKeyCopiesRange)},
      {u"*ZQ_WatermarkStr", note, typeid(CKeyWatermarkStr)},
      {u"*ZQUserAuthPwd", note, typeid(CKeyPasswordStr)},
      {u"*ZQUserAuthName", note, typeid(CKeyPasswordStr)},
      {u"*ZQUserAuthPwd", range, typeid(void)},
      {u"*ZQ_WatermarkStr", [](SoupSlotID key) { return MixedMediaRecord(key, 1, 2); },
       typeid(void)},
      // A special key whose record does not fit its class gets no setting at all.
      {u"*ZQScale", note, typeid(void)},
      {u"*ZQ_NUMCOPIES", [](SoupSlotID key) { return OptionRecord(key, kNoSlot, {}); },
       typeid(void)},
      {u"*CustomPrintSize", range, typeid(void)},
      {u"*~ZQOutProfile", [](SoupSlotID key) { return SoupRecord(key, 4); }, typeid(void)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> record = c.record(soup.Intern(c.keyword));
    EXPECT_EQ(ClassOf(CreateKeySetting(&soup, record.data())), c.made)
        << std::string(c.keyword, c.keyword + std::char_traits<char16_t>::length(c.keyword));
  }
}

TEST(CreateKeySetting, RecordsTooShortForTheirKindAreRefused) {
  Soup soup;
  const SoupSlotID key = soup.Intern(u"*Key");
  struct Case {
    std::vector<uint8_t> record;
    int32_t statedSize;
  };
  // Each record states one byte fewer than its fields need.
  std::vector<uint8_t> options =
      OptionRecord(key, kNoSlot, {{key, key, key, key}, {key, key, key, key}}, {key});
  const Case cases[] = {
      {options, static_cast<int32_t>(options.size()) - 1},
      {RangeRecord(key, kNoSlot, 0, 1, 0), 45},
      {NoteRecord(key, kNoSlot, kNoSlot, 8), 17},
      {SoupRecord(key, 8), 11},
      {RecordBuilder(0, key).Bytes(), 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = c.record;
    record[2] = static_cast<uint8_t>(c.statedSize);
    EXPECT_EQ(CreateKeySetting(&soup, record.data()), nullptr) << "kind " << int(record[0]);
  }
  // A record too short for its key is not read past its stated size.
  std::vector<uint8_t> stub = {0, 0, 4, 0};
  EXPECT_EQ(CreateKeySetting(&soup, stub.data()), nullptr);
  // A negative option count reads as none.
  RecordBuilder negative(0, key);
  negative.Slots({kNoSlot, kNoSlot, kNoSlot}).Int16(-5).Int16(-5);
  EXPECT_NE(CreateKeySetting(&soup, negative.Bytes().data()), nullptr);
}

}  // namespace
