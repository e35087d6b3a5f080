// Runs with BIDI_PASSPHRASE=Other.
#include <gtest/gtest.h>

#include <string>

#include "security/crypto.h"
#include "security/pass_phrase.h"

namespace {

TEST(PassPhraseSetting, ConfiguredPassPhraseReplacesTheBuiltInOne) {
  EXPECT_EQ(PasswordPassPhrase(), u"Other");
  // RC4 under MD5(UTF-16LE "Other")[0..4] = 7AC595D605 and eleven zero bytes.
  const auto hex = Crypto::ForPasswords().Encrypt(u"secret");
  ASSERT_TRUE(hex);
  EXPECT_EQ(std::u16string(hex.get()), u"9E101E7E1C7F174CAA477513FA9E");
}

}  // namespace
