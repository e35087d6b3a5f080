/*
 * Checks that Crypto enciphers UTF-16 text, terminator included, into hex digits and back, that
 * one key always gives the same ciphertext, and how odd or empty input is handled. DefaultCrypto
 * builds the instance most tests use. Text turns an absent result into a marker that can be
 * compared. The vectors come from an RC4 outside this code, so a change in how the key is derived
 * or how units are turned into bytes shows up as a mismatch.
 */
#include "security/crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "security/pass_phrase.h"

namespace {

// The value the no-environment test expects PasswordPassPhrase to return.
constexpr char16_t kDefaultPassPhrase[] = u"5B0E7A4F-D2A1-4c6b-9E07-3F1A6D84C5B2";

std::u16string Text(const std::unique_ptr<char16_t[]>& text) {
  return text ? std::u16string(text.get()) : std::u16string(u"<none>");
}

Crypto DefaultCrypto() { return Crypto(kDefaultPassPhrase, kCalgRc4, kPasswordKeyBits); }

// Expected ciphertexts come from an independent RC4 with the key MD5(UTF-16LE pass
// phrase)[0..4] followed by eleven zero bytes (51AEB7084C 00...00).
struct Vector {
  const char16_t* clear;
  const char16_t* hex;
};
// Each unit gives four hex digits, low byte first: "secret" plus its terminator is 7 units, 14
// bytes and 28 digits, and the empty text still has its terminator's 4 digits.
constexpr Vector kVectors[] = {
    {u"secret", u"4A172644E6CB5156490339385641"},
    {u"", u"3930"},            // the terminator alone
    {u"\u20AC", u"9510044E"},  // a unit above 0xFF: low byte first
};

TEST(Crypto, EnciphersUnderTheBaseProviderKey) {
  for (const Vector& v : kVectors) {
    // The hex digits are ASCII, so copying each unit into a char gives a readable trace.
    SCOPED_TRACE(std::string(v.hex, v.hex + std::char_traits<char16_t>::length(v.hex)));
    // A fresh instance per vector keeps each case apart from the one before.
    const Crypto crypto = DefaultCrypto();
    EXPECT_EQ(Text(crypto.Encrypt(v.clear)), v.hex);
    const auto clear = crypto.Decrypt(v.hex);
    ASSERT_TRUE(clear);
    EXPECT_EQ(std::u16string(clear.get()), v.clear);
  }
}

TEST(Crypto, DefaultPassPhraseIsTheBuiltInOne) {
  // BIDI_PASSPHRASE is not set for this test.
  EXPECT_EQ(PasswordPassPhrase(), kDefaultPassPhrase);
  // The ciphertext is the first entry of kVectors, so ForPasswords enciphers as DefaultCrypto
  // does.
  EXPECT_EQ(Text(Crypto::ForPasswords().Encrypt(u"secret")), u"4A172644E6CB5156490339385641");
}

TEST(Crypto, DecipheredTextEndsInTwoNulUnits) {
  const Crypto crypto = DefaultCrypto();
  const auto clear = crypto.Decrypt(crypto.Encrypt(u"secret").get());
  ASSERT_TRUE(clear);
  // The ciphertext holds 7 units; decryption appends one more NUL, so exactly 8 units are read.
  EXPECT_EQ(std::u16string(clear.get(), 8), std::u16string(u"secret\0\0", 8));
}

TEST(Crypto, EqualPlaintextsGiveEqualCiphertexts) {
  const Crypto first = DefaultCrypto();
  const Crypto second = DefaultCrypto();
  const std::u16string once = Text(first.Encrypt(u"Pässwört"));
  // 8 units plus the terminator make 9 units of 4 digits each, 36 in all.
  EXPECT_EQ(once.size(), 4u * 9);
  // Enciphering twice with one instance gives the same digits, so the key stream restarts on each
  // call.
  EXPECT_EQ(Text(first.Encrypt(u"Pässwört")), once);
  EXPECT_EQ(Text(second.Encrypt(u"Pässwört")), once);
  EXPECT_NE(Text(Crypto(u"other", kCalgRc4, kPasswordKeyBits).Encrypt(u"Pässwört")), once);
}

TEST(Crypto, OddTrailingDigitIsIgnored) {
  // 29 digits: the first 28 are the "secret" vector and the lone last digit adds no byte.
  const auto clear = DefaultCrypto().Decrypt(u"4A172644E6CB51564903393856417");
  ASSERT_TRUE(clear);
  EXPECT_EQ(std::u16string(clear.get()), u"secret");
}

TEST(Crypto, OddByteCountLeavesAZeroHighByteAndATerminator) {
  // Three bytes: 's', 0, 'e'. The last unit is whole and a NUL unit follows it.
  const auto clear = DefaultCrypto().Decrypt(u"4A3061");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear[0], u's');
  EXPECT_EQ(clear[1], u'e');
  EXPECT_EQ(clear[2], u'\0');
}

TEST(Crypto, NothingToDecipherGivesNone) {
  const Crypto crypto = DefaultCrypto();
  EXPECT_FALSE(crypto.Decrypt(u""));
  // A single digit is less than one byte, so it counts as empty.
  EXPECT_FALSE(crypto.Decrypt(u"4"));
  EXPECT_FALSE(crypto.Decrypt(nullptr));
  EXPECT_FALSE(crypto.Encrypt(nullptr));
}

TEST(Crypto, WithoutAKeyNothingIsEnciphered) {
  // An empty or null phrase, another algorithm id and a 128-bit length each leave the instance
  // with no key.
  const Crypto refused[] = {
      Crypto(u"", kCalgRc4, kPasswordKeyBits),
      Crypto(nullptr, kCalgRc4, kPasswordKeyBits),
      Crypto(kDefaultPassPhrase, 0x6602 /* RC2 */, kPasswordKeyBits),
      Crypto(kDefaultPassPhrase, kCalgRc4, 128),
  };
  for (const Crypto& crypto : refused) {
    EXPECT_FALSE(crypto.hasKey());
    EXPECT_FALSE(crypto.Encrypt(u"secret"));
    EXPECT_FALSE(crypto.Decrypt(u"4A172644E6CB5156490339385641"));
  }
  // 0 asks for the provider's default length, which is 40 bits.
  EXPECT_EQ(Text(Crypto(kDefaultPassPhrase, kCalgRc4, 0).Encrypt(u"secret")),
            u"4A172644E6CB5156490339385641");
}

}  // namespace
