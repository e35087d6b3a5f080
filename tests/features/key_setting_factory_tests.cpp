/*
 * Tests how CreateKeySetting turns a raw record into a setting object, given the string soup that
 * holds its keyword. The first two bytes of a record are read as a little-endian kind, and bytes 2
 * and 3 as the size the record states. The generic kind picks the class, and certain keywords pick
 * a special subclass only when their record has the kind that subclass expects. The last test cuts
 * records one byte at a time to check that the factory and the option compilers refuse anything
 * shorter than what they read.
 */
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
#include "model/str_soup.h"
#include "tests/features/record_builder.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

// Maps a made setting to its dynamic class, and a null pointer to typeid(void), so one table can
// expect either a class or no setting at all.
const std::type_info& ClassOf(const std::unique_ptr<CKeySetting>& setting) {
  if (!setting) return typeid(void);
  // Binding to a reference first makes typeid report the dynamic type of the object, not the
  // static CKeySetting type.
  const CKeySetting& made = *setting;
  return typeid(made);
}

TEST(CreateKeySetting, GenericKindsByRecordKind) {
  Soup soup;
  const SoupSlotID key = soup.Intern(u"*Generic");
  struct Case {
    std::vector<uint8_t> record;
    const std::type_info& made;
  };
  // The last four rows use kinds no class accepts, including negative ones, and each must yield no
  // setting rather than a generic fallback.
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
    // The message rebuilds the kind as a signed little-endian 16-bit value from the first two
    // record bytes, so -1 and -32768 print as such.
    EXPECT_EQ(ClassOf(setting), c.made) << "kind " << int16_t(c.record[0] | c.record[1] << 8);
    if (setting) {
      // Every class that is made must carry the slot of the keyword that was interned into the
      // soup.
      EXPECT_EQ(setting->KeyId(), key);
    }
  }
  // A null record and a null soup are each refused.
  EXPECT_EQ(CreateKeySetting(&soup, nullptr), nullptr);
  EXPECT_EQ(CreateKeySetting(nullptr, OptionRecord(key, kNoSlot, {}).data()), nullptr);
}

// The factory reads the keyword through the soup to choose a special class, but that class is used
// only with its matching record kind. Any mismatch, such as a password key given a range record,
// yields null instead of the generic class for that kind.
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
    // The keyword is interned into the same soup the factory is given, so the factory can find its
    // text by slot.
    const std::vector<uint8_t> record = c.record(soup.Intern(c.keyword));
    // The message narrows each UTF-16 unit to a byte, which is enough for these ASCII keywords.
    EXPECT_EQ(ClassOf(CreateKeySetting(&soup, record.data())), c.made)
        << std::string(c.keyword, c.keyword + std::char_traits<char16_t>::length(c.keyword));
  }
}

// The second member of each pair is the byte count the class reads. An option record with two
// groups of four slots and a value list of two needs 36 bytes, a range needs 46, a note 18 and a
// soup record 12.
TEST(CreateKeySetting, RecordsAreNeverReadPastTheirStatedSize) {
  Soup soup;
  const SoupSlotID key = soup.Intern(u"*Key");
  const SoupSlotID scale = soup.Intern(u"*ZQScale");
  const SoupSlotID profile = soup.Intern(u"*~ZQOutProfile");
  // Each record with the bytes its class reads (a range leaves its fifth number alone).
  const std::pair<std::vector<uint8_t>, size_t> records[] = {
      {OptionRecord(key, kNoSlot, {{key, key, key, key}, {key, key, key, key}}, {key, key}), 36},
      {RangeRecord(key, kNoSlot, 0, 1, 0), 46},
      {RangeRecord(scale, kNoSlot, 0, 1, 0), 46},
      {NoteRecord(key, kNoSlot, kNoSlot, 8), 18},
      {NoteRecord(profile, kNoSlot, kNoSlot, 8), 18},
      {SoupRecord(key, 8), 12},
  };
  for (const auto& [full, needed] : records) {
    const auto made = CreateKeySetting(&soup, full.data());
    ASSERT_NE(made, nullptr) << "kind " << int(full[0]);
    // Each made class must derive from CKeyBaseSetting so that its option compilers can be run on
    // the cut records below.
    const auto* base = dynamic_cast<const CKeyBaseSetting*>(made.get());
    ASSERT_NE(base, nullptr);
    // Every shorter record, held in exactly as many bytes as it states: refused, and
    // nothing read beyond it (the sanitizer build checks).
    for (size_t size = 4; size < needed; ++size) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(size));
      // The stated size is rewritten to match the shortened buffer, so any read past it lands
      // outside the allocation.
      cut[2] = static_cast<uint8_t>(size);
      cut[3] = 0;
      EXPECT_EQ(CreateKeySetting(&soup, cut.data()), nullptr)
          << "kind " << int(full[0]) << ", " << size << " bytes";
      OptionList options;
      SlotList ids;
      // Only kind 0, the option kind, also checks that CompileOptions and CompileValueList return
      // 0 on a cut record.
      if (full[0] == 0) {
        EXPECT_EQ(base->CompileOptions(cut.data(), &options), 0);
        EXPECT_EQ(base->CompileValueList(cut.data(), &ids), 0);
      }
    }
    std::vector<uint8_t> exact(full.begin(), full.begin() + static_cast<ptrdiff_t>(needed));
    // With exactly the bytes it needs, each record must be accepted again.
    exact[2] = static_cast<uint8_t>(needed);
    EXPECT_NE(CreateKeySetting(&soup, exact.data()), nullptr) << "kind " << int(full[0]);
  }
  // A negative option count reads as none.
  RecordBuilder negative(0, key);
  negative.Slots({kNoSlot, kNoSlot, kNoSlot}).Int16(-5).Int16(-5);
  const std::vector<uint8_t> bytes = negative.Bytes();
  const auto option = CreateKeySetting(&soup, bytes.data());
  ASSERT_NE(option, nullptr);
  OptionList options;
  // The negative count is taken as zero options: compiling succeeds with 1 and adds nothing.
  EXPECT_EQ(
      static_cast<const CKeyBaseSetting*>(option.get())->CompileOptions(bytes.data(), &options), 1);
  EXPECT_TRUE(options.empty());
}

}  // namespace
