// Enciphered note feature code end to end through the OEM plug-in manager. Built twice:
// with BIDI_OEM_PLUGIN naming the test plug-in (key material of tests/security), and
// without a plug-in, where the same notes emit nothing.
#include <gtest/gtest.h>
#include <nettle/des.h>

#include <string>
#include <vector>

#include "common/hex.h"
#include "features/key_note_setting.h"
#include "platform/settings.h"
#include "tests/features/record_builder.h"
#include "tests/features/setting_fixture.h"

namespace {

// DES of "password" and its full pad block, and AES-256-CBC of "Sales", under the test
// plug-in's key material; computed with OpenSSL.
constexpr char kPasswordDes[] = "06448F55E3A2116DFDF2E174492922F8";
constexpr char kSalesAes[] = "502D9E5B0E7B107AA0A162A6CC89EDCC";
// The plug-in's "Algo_1" key (FIPS 46 worked example).
constexpr uint8_t kDesKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

// WITH_OEM_PLUGIN is 1 in the build whose tests run with the plug-in; the two builds name
// their suites apart.
#if WITH_OEM_PLUGIN
#define ENCIPHERED_NOTE EncipheredNoteWithPlugin
#else
#define ENCIPHERED_NOTE EncipheredNoteWithoutPlugin
#endif

bool HasPlugin() { return WITH_OEM_PLUGIN; }

class ENCIPHERED_NOTE : public SettingFixture {
 protected:
  // A "*ZQUserCode" note valued `value` whose key carries `flags`.
  std::unique_ptr<CKeyNoteSetting> Note(const char16_t* flags, const char16_t* value) {
    SetFlags(u"*ZQUserCode", flags, false);
    const std::vector<uint8_t> record = NoteRecord(
        soup.Intern(u"*ZQUserCode"), soup.Intern(u"(<*ZQUserCode>) setcode"), kNoSlot, 64);
    auto note = CKeyNoteSetting::Create(&soup, record.data());
    EXPECT_NE(note, nullptr);
    EXPECT_EQ(note->SetFromText(&soup, &forest, nullptr, value), 1);
    return note;
  }

  static std::string Block(const std::string& hex) {
    return "%%BeginFeature: *ZQUserCode " + hex + "\r\n  (" + hex + ") setcode\r\n%%EndFeature\r\n";
  }
};

TEST_F(ENCIPHERED_NOTE, RunsWithThePluginSettingItWasBuiltFor) {
  EXPECT_EQ(!platform::GetSettings().oemPlugin.empty(), HasPlugin());
}

TEST_F(ENCIPHERED_NOTE, EncryptPadsToWholeBlocksOfDes) {
  const auto note = Note(u"Encrypt", u"password");
  if (!HasPlugin()) {
    EXPECT_EQ(note->GetFeatureCodeA(&context, nullptr, 0), 0u);
    EXPECT_EQ(note->GetFeatureCodeW(&context, nullptr, 0), 0u);
    return;
  }
  const std::string code = CodeA(*note);
  EXPECT_EQ(code, Block(kPasswordDes));
  EXPECT_EQ(CodeW(*note), Wide(Block(kPasswordDes)));
  EXPECT_EQ(code.find("password"), std::string::npos);

  // The 32 digits decipher back to the eight characters and a full block of padding.
  const std::u16string digits = Wide(kPasswordDes);
  uint8_t bytes[16];
  ASSERT_EQ(HexToBytes(digits.c_str(), bytes, sizeof bytes), 16u);
  des_ctx des;
  ASSERT_EQ(des_set_key(&des, kDesKey), 1);
  des_decrypt(&des, sizeof bytes, bytes, bytes);
  EXPECT_EQ(std::string(bytes, bytes + 16), std::string("password") + std::string(8, '\x08'));
}

TEST_F(ENCIPHERED_NOTE, AesEncryptEmitsTheCbcCiphertext) {
  const auto note = Note(u"AESEncrypt", u"Sales");
  if (!HasPlugin()) {
    EXPECT_EQ(note->GetFeatureCodeA(&context, nullptr, 0), 0u);
    return;
  }
  EXPECT_EQ(CodeA(*note), Block(kSalesAes));
  EXPECT_EQ(CodeW(*note), Wide(Block(kSalesAes)));
}

TEST_F(ENCIPHERED_NOTE, EncryptComesBeforeTheSecurePrintParameters) {
  const auto note = Note(u"Member|Encrypt", u"password");
  EXPECT_EQ(CodeA(*note), HasPlugin() ? Block(kPasswordDes) : "");
  const auto member = Note(u"Member|TimeToPrint", u"password");
  EXPECT_EQ(CodeA(*member), "");
}

}  // namespace
