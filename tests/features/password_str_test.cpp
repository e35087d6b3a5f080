/*
 * Tests CKeyPasswordStr, a note setting for the password keyword that stores its value only in
 * enciphered hex form. MaxLength counts four stored digits per allowed character, so the binary
 * form is 2 bytes for each of those digits. The value reads back in clear through the text list,
 * but it must never appear in feature code, job comments or any stored byte form.
 */
#include "features/password_str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/features/record_builder.h"
#include "tests/features/setting_fixture.h"

namespace {

using namespace std::literals;

class PasswordString : public SettingFixture {
 protected:
  // A "*ZQUserAuthPwd" setting whose record allows `maxLength` characters.
  std::unique_ptr<CKeyPasswordStr> Make(int16_t maxLength, const char16_t* defaultText = nullptr,
                                        SoupSlotID commentTemplate = kNoSlot) {
    // Without a default text the record names no slot for it.
    const SoupSlotID text = defaultText ? soup.Intern(defaultText) : kNoSlot;
    const std::vector<uint8_t> record =
        NoteRecord(soup.Intern(u"*ZQUserAuthPwd"), soup.Intern(u"(<*ZQUserAuthPwd>) setpassword"),
                   text, maxLength, commentTemplate);
    // The record is a note record with the password keyword and a template for the setpassword
    // operator.
    auto setting = CKeyPasswordStr::Create(&soup, record.data());
    EXPECT_NE(setting, nullptr);
    return setting;
  }

  // Whether `clear` appears anywhere in `bytes` as UTF-16LE or as ASCII.
  static bool Holds(const std::vector<uint8_t>& bytes, std::u16string_view clear) {
    std::string ascii, utf16;
    for (const char16_t c : clear) {
      ascii.push_back(static_cast<char>(c));
      // Each character becomes one ASCII byte, and two bytes with a zero high byte for UTF-16LE.
      utf16 += {static_cast<char>(c), '\0'};
    }
    const std::string all(bytes.begin(), bytes.end());
    return all.find(ascii) != std::string::npos || all.find(utf16) != std::string::npos;
  }
};

TEST_F(PasswordString, StoresFourDigitsPerCharacterAndReadsBackInClear) {
  auto setting = Make(6);
  // Six characters, four digits each, give a maximum of 24.
  EXPECT_EQ(setting->MaxLength(), 24);
  ASSERT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"abcde"), 1);
  EXPECT_EQ(setting->Text().size(), 24u);
  // The stored text contains only uppercase hex digits.
  EXPECT_EQ(setting->Text().find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
  // The text list still gives the value in clear.
  EXPECT_EQ(Text(*setting), u"*ZQUserAuthPwd\0abcde\0\0"sv);

  // The known enciphering of "secret" under the built-in pass phrase.
  auto known = Make(20);
  ASSERT_EQ(known->SetFromText(&soup, &forest, nullptr, u"secret"), 1);
  EXPECT_EQ(known->Text(), u"4A172644E6CB5156490339385641");
}

TEST_F(PasswordString, LongerValueIsCutToWholeCharacters) {
  auto setting = Make(6);
  ASSERT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"abcdefgh"), 1);
  // The longer value is cut so the stored text stays at 24 digits, and only whole characters are
  // kept.
  EXPECT_EQ(setting->Text().size(), 24u);
  EXPECT_EQ(Value(*setting), u"abcdef");
}

TEST_F(PasswordString, EqualClearValuesCompareEqual) {
  auto first = Make(10);
  auto second = Make(10);
  ASSERT_EQ(first->SetFromText(&soup, &forest, nullptr, u"same"), 1);
  ASSERT_EQ(second->SetFromText(&soup, &forest, nullptr, u"same"), 1);
  EXPECT_TRUE(first->IsEqual(second.get()));
  ASSERT_EQ(second->SetFromText(&soup, &forest, nullptr, u"Same"), 1);
  // The comparison is case sensitive: "same" and "Same" differ.
  EXPECT_FALSE(first->IsEqual(second.get()));
  const std::unique_ptr<CKeySetting> clone = first->Clone();
  EXPECT_TRUE(clone->IsEqual(first.get()));
  EXPECT_EQ(Value(*clone), u"same");
}

TEST_F(PasswordString, EmptyTextAndMissingSoup) {
  auto setting = Make(10, u"initial");
  EXPECT_EQ(Value(*setting), u"initial");
  // The default text is enciphered when the setting is made, so the stored text differs from it.
  EXPECT_NE(setting->Text(), u"initial");

  const std::u16string before = setting->Text();
  // Without a soup SetFromText refuses, even for an empty text, and the stored text is left as it
  // was.
  EXPECT_EQ(setting->SetFromText(nullptr, &forest, nullptr, u"other"), 0);
  EXPECT_EQ(setting->SetFromText(nullptr, &forest, nullptr, u""), 0);
  EXPECT_EQ(setting->Text(), before);

  EXPECT_EQ(setting->SetFromText(&soup, &forest, nullptr, u""), 1);
  EXPECT_EQ(setting->Text(), u"");
  EXPECT_EQ(Text(*setting), u"*ZQUserAuthPwd\0\0\0"sv);
  EXPECT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"x"), 1);
  // A null text is accepted and clears the value, the same as an empty one.
  EXPECT_EQ(setting->SetFromText(&soup, &forest, nullptr, nullptr), 1);
  EXPECT_EQ(setting->Text(), u"");
  // Once the value is cleared the size query returns 0.
  EXPECT_EQ(setting->GetText(nullptr, nullptr, 0), 0u);
}

TEST_F(PasswordString, TextThatDoesNotDecipherReadsBackEmpty) {
  // One digit short, trailing non-hex characters, and a non-hex text each fail to decipher.
  for (const std::u16string_view stored :
       {u"4A30614E1DB288026EB38862AE4"sv, u"4A172644E6CB5156490339385641ZZ00"sv, u"41-2"sv}) {
    auto setting = Make(10);
    // 40 UTF-16 units, the 80-byte full form for a 10-character maximum, with the text in the low
    // bytes and zeros after it.
    std::vector<uint8_t> full(2 * 40, 0);
    for (size_t i = 0; i < stored.size(); ++i) full[2 * i] = static_cast<uint8_t>(stored[i]);
    // With no soup the bytes are taken as the stored text itself, unchecked.
    ASSERT_EQ(setting->SetBinary(nullptr, full.data(), static_cast<uint32_t>(full.size())), 80u);
    ASSERT_EQ(setting->Text(), stored);
    // A text that does not decipher reads back as an empty value.
    EXPECT_EQ(Text(*setting), u"*ZQUserAuthPwd\0\0\0"sv)
        << std::string(stored.begin(), stored.end());
  }
  // An empty text gives no result.
  EXPECT_FALSE(DecipherPassword(u""));
  EXPECT_EQ(DecipherPassword(u"4A172644E6CB5156490339385641"), u"secret");
  // Lowercase digits decipher the same as uppercase.
  EXPECT_EQ(DecipherPassword(u"4a92b6188a1ad4d9d2b114d8b32f"), u"secret");
}

TEST_F(PasswordString, NeverWrittenIntoPostScript) {
  // Even with the Member flag and a comment template that names the keyword, no code or comment is
  // produced.
  SetFlags(u"*ZQUserAuthPwd", u"Member", false);
  auto setting = Make(10, nullptr, soup.Intern(u"%%Password: <*ZQUserAuthPwd>"));
  ASSERT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"hidden"), 1);
  EXPECT_EQ(setting->GetFeatureCodeA(&context, nullptr, 0), 0u);
  EXPECT_EQ(setting->GetFeatureCodeW(&context, nullptr, 0), 0u);
  EXPECT_EQ(setting->GetJobCommentA(&context, nullptr, 0), 0u);
  EXPECT_EQ(setting->GetJobCommentW(&context, nullptr, 0), 0u);
}

TEST_F(PasswordString, StoredFormsHoldNoClearValue) {
  auto setting = Make(10);
  ASSERT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"hidden"), 1);
  std::vector<uint8_t> full(setting->GetBinary(nullptr, nullptr, 0));
  // For a 10-character maximum the full form is 40 digits at 2 bytes each, 80 bytes.
  ASSERT_EQ(full.size(), 80u);
  ASSERT_EQ(setting->GetBinary(nullptr, full.data(), 80), 80u);
  EXPECT_FALSE(Holds(full, u"hidden"));

  std::vector<uint8_t> compact(4);
  // With a soup the compact form is 4 bytes, and the saved soup must hold no clear value either.
  ASSERT_EQ(setting->GetBinary(&soup, compact.data(), 4), 4u);
  std::vector<uint8_t> block(soup.Save(nullptr, 0));
  ASSERT_EQ(soup.Save(block.data(), static_cast<uint32_t>(block.size())), block.size());
  EXPECT_FALSE(Holds(block, u"hidden"));

  // Read back through the compact form, the value is still there.
  auto copy = Make(10);
  // Reading the compact form through the same soup restores the value.
  ASSERT_EQ(copy->SetBinary(&soup, compact.data(), 4), 4u);
  EXPECT_EQ(Value(*copy), u"hidden");
}

TEST_F(PasswordString, MadeFromNoteRecordsOnly) {
  const std::vector<uint8_t> range = RangeRecord(soup.Intern(u"*ZQUserAuthPwd"), kNoSlot, 0, 10, 1);
  // A range record, or no record, makes no password setting.
  EXPECT_EQ(CKeyPasswordStr::Create(&soup, range.data()), nullptr);
  EXPECT_EQ(CKeyPasswordStr::Create(&soup, nullptr), nullptr);
  // An empty default text gives an empty stored text and an empty value.
  auto empty = Make(8, u"");
  EXPECT_EQ(empty->Text(), u"");
  EXPECT_EQ(Value(*empty), u"");
}

}  // namespace
