// Notes whose keys carry "Encrypt" or "AESEncrypt", with the test OEM plug-in loaded
// (BIDI_OEM_PLUGIN): the block names the enciphered value, never the clear one.
#include <gtest/gtest.h>

#include "features/key_note_setting.h"
#include "security/oem_manager.h"
#include "tests/features/setting_fixture.h"

namespace {

// Narrows each UTF-16 unit to one byte, which is enough for the hex digits of cipher text.
std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class NoteCipherTest : public SettingFixture {
 protected:
  std::unique_ptr<CKeyNoteSetting> MakeFlaggedNote(const char16_t* keyword, const char16_t* flags,
                                                   const char16_t* templ, const char16_t* text) {
    // The flags are set for the keyword before the note is built, with a record allowing 64
    // characters and an optional template slot.
    SetFlags(keyword, flags, false);
    auto note = Make<CKeyNoteSetting>(
        NoteRecord(soup.Intern(keyword), templ ? soup.Intern(templ) : kNoSlot, kNoSlot, 64));
    // The result of SetFromText is not checked here; the tests judge the note only by the code it
    // writes.
    note->SetFromText(&soup, nullptr, nullptr, text);
    return note;
  }

  // The plug-in's own enciphering of `text`, as the notes must emit it.
  static std::u16string Algo1(const std::string& bytes) {
    // The hold gives access to the loaded plug-in for the duration of each helper.
    const OEMInterfaceHold hold;
    EXPECT_NE(hold.get(), nullptr) << "the test OEM plug-in is not loaded";
    if (!hold.get()) return {};
    // A size query with no buffer, then a fill, then a resize to the count actually returned.
    std::u16string hex(hold.get()->EncryptAlgo1(bytes.data(), bytes.size(), nullptr, 0), u'\0');
    hex.resize(hold.get()->EncryptAlgo1(bytes.data(), bytes.size(), hex.data(), hex.size()));
    return hex;
  }
  static std::u16string Algo2(const std::u16string& text) {
    const OEMInterfaceHold hold;
    // Unlike Algo1 this helper does not report a missing plug-in; its caller checks for an empty
    // result instead.
    if (!hold.get()) return {};
    std::u16string hex(hold.get()->EncryptAlgo2(text.c_str(), nullptr, 0), u'\0');
    hex.resize(hold.get()->EncryptAlgo2(text.c_str(), hex.data(), hex.size()));
    return hex;
  }
};

TEST_F(NoteCipherTest, EncryptEmitsTheDesCipherText) {
  const auto note = MakeFlaggedNote(u"*ZQPin", u"Encrypt", u"(<*ZQPin>) setpin", u"ABCDEFGH");
  const std::string hex = Ascii(Algo1("ABCDEFGH"));
  // Eight characters gain a full block of padding: 16 bytes, 32 digits.
  ASSERT_EQ(hex.size(), 32u);
  const std::string expected =
      "%%BeginFeature: *ZQPin " + hex + "\r\n  (" + hex + ") setpin\r\n%%EndFeature\r\n";
  // The cipher text follows the keyword on the opening line and replaces the <*ZQPin> placeholder
  // in the template.
  EXPECT_EQ(CodeA(*note), expected);
  // The wide code must be the same text, widened.
  EXPECT_EQ(CodeW(*note), Wide(expected));

  // Without a template the block carries the empty option.
  const auto bare = MakeFlaggedNote(u"*ZQBare", u"Encrypt", nullptr, u"ABCDEFGH");
  EXPECT_EQ(CodeA(*bare),
            "%%BeginFeature: *ZQBare " + hex + "\r\n  %%EmptyOption\r\n%%EndFeature\r\n");
}

TEST_F(NoteCipherTest, AesEncryptEmitsTheAesCipherText) {
  const auto note = MakeFlaggedNote(u"*ZQCode", u"AESEncrypt", u"(<*ZQCode>) setcode", u"secret");
  const std::string hex = Ascii(Algo2(u"secret"));
  ASSERT_FALSE(hex.empty());
  const std::string expected =
      "%%BeginFeature: *ZQCode " + hex + "\r\n  (" + hex + ") setcode\r\n%%EndFeature\r\n";
  EXPECT_EQ(CodeA(*note), expected);
  EXPECT_EQ(CodeW(*note), Wide(expected));
  // The clear value must not appear anywhere in the block.
  EXPECT_EQ(CodeA(*note).find("secret"), std::string::npos);
}

TEST_F(NoteCipherTest, EncryptWinsOverTheFlagsAfterIt) {
  // With Encrypt among the flags a block is written, while Member alone gives an empty result.
  const auto note = MakeFlaggedNote(u"*ZQBoth", u"Member|Encrypt", u"(<*ZQBoth>) setpin", u"1234");
  EXPECT_NE(CodeA(*note), "");
  const auto member = MakeFlaggedNote(u"*ZQMember", u"Member", u"(<*ZQMember>)", u"1234");
  EXPECT_EQ(CodeA(*member), "");
}

}  // namespace
