/*
 * Tests CKeySetting through FakeSetting. GetText writes a key and value pair as UTF-16 text, and
 * GetBinary and SetBinary move the value id as four little-endian bytes. Each call given a null or
 * short buffer only reports the size it needs. SetFromText takes a value only when the forest
 * lists that option under the setting's key. IsEqual needs the same dynamic class, key and value.
 */
#include "model/key_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/little_endian.h"
#include "model/forests.h"
#include "model/str_soup.h"
#include "tests/model/test_support.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

// TextOf first asks for the length in char16_t units with a null buffer. It then fills a string of
// that length with '#' and writes into it, checking that the second call reports the same count.
std::u16string TextOf(const CKeySetting& setting, CBaseSoup* soup) {
  std::u16string text(setting.GetText(soup, nullptr, 0), u'#');
  EXPECT_EQ(setting.GetText(soup, text.data(), static_cast<uint32_t>(text.size())), text.size());
  return text;
}

TEST(KeySettingText, PairForm) {
  Soup soup;
  const SoupSlotID key = soup.Intern(u"*Duplex");
  const SoupSlotID value = soup.Intern(u"DuplexNoTumble");

  // 24 units: "*Duplex" (7) plus a terminator, then "DuplexNoTumble" (14) plus a terminator, then
  // one final terminator.
  EXPECT_EQ(TextOf(FakeSetting(key, value), &soup),
            std::u16string(u"*Duplex\0DuplexNoTumble\0\0", 24));
  // Without a value: len(key) + 3.
  EXPECT_EQ(TextOf(FakeSetting(key, SoupSlotID()), &soup), std::u16string(u"*Duplex\0\0\0", 10));
  // A value slot the soup never interned is written as an empty value, the same as the none slot.
  EXPECT_EQ(TextOf(FakeSetting(key, Slot(99)), &soup), std::u16string(u"*Duplex\0\0\0", 10));
  // No key text, or no soup: nothing.
  EXPECT_EQ(FakeSetting(SoupSlotID(), value).GetText(&soup, nullptr, 0), 0u);
  EXPECT_EQ(FakeSetting(key, value).GetText(nullptr, nullptr, 0), 0u);
}

TEST(KeySettingText, ShortBufferIsNotWritten) {
  Soup soup;
  const FakeSetting setting(soup.Intern(u"*Key"), soup.Intern(u"Val"));
  std::u16string buffer(9, u'#');
  // "*Key\0Val\0\0" needs 4 + 1 + 3 + 1 + 1 = 10 units. A buffer of 9 gets the count 10 and is
  // left as it was.
  EXPECT_EQ(setting.GetText(&soup, buffer.data(), 9), 10u);
  EXPECT_EQ(buffer, std::u16string(9, u'#'));
}

TEST(KeySettingBinary, ValueIdAsFourBytes) {
  std::vector<uint8_t> buffer(4, 0xAA);
  // A 3-byte buffer is too short: the call reports 4 and writes nothing, as the next check shows.
  EXPECT_EQ(FakeSetting(Slot(1), Slot(0x01020304)).GetBinary(nullptr, buffer.data(), 3), 4u);
  EXPECT_EQ(buffer, std::vector<uint8_t>(4, 0xAA));
  EXPECT_EQ(FakeSetting(Slot(1), Slot(0x01020304)).GetBinary(nullptr, nullptr, 0), 4u);
  EXPECT_EQ(FakeSetting(Slot(1), Slot(0x01020304)).GetBinary(nullptr, buffer.data(), 4), 4u);
  // 0x01020304 is stored least significant byte first.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{4, 3, 2, 1}));
  // A negative id such as -7 is written as four 0xFF bytes, not as its two's complement F9 FF FF
  // FF.
  FakeSetting(Slot(1), Slot(-7)).GetBinary(nullptr, buffer.data(), 4);
  EXPECT_EQ(buffer, std::vector<uint8_t>(4, 0xFF));

  FakeSetting setting(Slot(1), Slot(5));
  StoreLE32(buffer.data(), 9);
  // SetBinary rejects a size below 4 or a null buffer with 0 and keeps the value 5.
  EXPECT_EQ(setting.SetBinary(nullptr, buffer.data(), 3), 0u);
  EXPECT_EQ(setting.SetBinary(nullptr, nullptr, 4), 0u);
  EXPECT_EQ(setting.ValueId(), Slot(5));
  EXPECT_EQ(setting.SetBinary(nullptr, buffer.data(), 4), 4u);
  EXPECT_EQ(setting.ValueId(), Slot(9));
  // All-ones bytes read back as the none slot.
  StoreLE32(buffer.data(), 0xFFFFFFFF);
  EXPECT_EQ(setting.SetBinary(nullptr, buffer.data(), 4), 4u);
  EXPECT_EQ(setting.ValueId(), SoupSlotID());
}

TEST(KeySettingFromText, AcceptsOnlyOptionsTheForestLists) {
  Soup soup;
  KeyOptionForest forest;
  const SoupSlotID key = soup.Intern(u"*InputSlot");
  const SoupSlotID upper = soup.Intern(u"Upper");
  const SoupSlotID lower = soup.Intern(u"Lower");
  for (SoupSlotID option : {upper, lower}) {
    const FakeSetting valued(key, option);
    forest.AddChild(key, COptData(&valued, SoupSlotID(), SoupSlotID(), SoupSlotID()));
  }

  FakeSetting setting(key, upper);
  // "Manual" is not listed under *InputSlot, so the setting keeps "Upper".
  EXPECT_EQ(setting.SetFromText(&soup, &forest, u"InputSlot", u"Manual"), 0);
  EXPECT_EQ(setting.ValueId(), upper);
  EXPECT_FALSE(soup.Find(u"Manual").IsNone());  // interned although refused

  // The third argument may be null. Acceptance here follows only from "Lower" being one of the
  // options listed under the key.
  EXPECT_EQ(setting.SetFromText(&soup, &forest, nullptr, u"Lower"), 1);
  EXPECT_EQ(setting.ValueId(), lower);

  // A null soup, forest or value text each returns 0, and the value stays "Lower".
  EXPECT_EQ(setting.SetFromText(nullptr, &forest, nullptr, u"Upper"), 0);
  EXPECT_EQ(setting.SetFromText(&soup, nullptr, nullptr, u"Upper"), 0);
  EXPECT_EQ(setting.SetFromText(&soup, &forest, nullptr, nullptr), 0);
  EXPECT_EQ(setting.ValueId(), lower);

  FakeSetting otherKey(soup.Intern(u"*Duplex"), SoupSlotID());
  // The forest has no options under *Duplex, so even "Upper" is refused for that key.
  EXPECT_EQ(otherKey.SetFromText(&soup, &forest, nullptr, u"Upper"), 0);
}

TEST(KeySettingEquality, SameClassKeyAndValue) {
  const FakeSetting setting(Slot(1), Slot(2));
  const FakeSetting same(Slot(1), Slot(2));
  const FakeSetting otherValue(Slot(1), Slot(3));
  const FakeSetting otherKey(Slot(4), Slot(2));
  const OtherFakeSetting otherClass(Slot(1), Slot(2));

  EXPECT_TRUE(setting.IsEqual(&same));
  EXPECT_TRUE(setting == &same);
  EXPECT_FALSE(setting != &same);
  EXPECT_FALSE(setting.IsEqual(&otherValue));
  EXPECT_FALSE(setting.IsEqual(&otherKey));
  // otherClass shares key and value but not the dynamic class, and the comparison fails in both
  // directions.
  EXPECT_FALSE(setting.IsEqual(&otherClass));
  EXPECT_FALSE(otherClass.IsEqual(&setting));
  EXPECT_TRUE(setting != &otherClass);
  EXPECT_FALSE(setting.IsEqual(nullptr));

  // Clone keeps the dynamic class, since the clone still equals the OtherFakeSetting.
  const std::unique_ptr<CKeySetting> clone = otherClass.Clone();
  EXPECT_TRUE(clone->IsEqual(&otherClass));
}

}  // namespace
