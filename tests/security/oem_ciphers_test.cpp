/*
 * Checks the block ciphers the OEM code uses, DES in code book mode and AES-256 in CBC mode,
 * against published vectors. Both functions encipher the buffer in place and refuse a length that
 * is not a whole number of blocks. Bytes turns the hex strings of the vectors into byte buffers.
 */
#include "security/oem_ciphers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Reads two digits at a time, so an odd last digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

struct DesVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published DES test vectors; the last one enciphers three blocks in code book mode.
constexpr DesVector kDesVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0123456789ABCDEF", "4E6F77206973207468652074696D6520666F7220616C6C20",
     "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"},
};

TEST(DesEcb, MatchesPublishedVectors) {
  for (const DesVector& v : kDesVectors) {
    SCOPED_TRACE(v.plain);
    std::vector<uint8_t> data = Bytes(v.plain);
    // The buffer is enciphered in place, so data now holds the ciphertext.
    ASSERT_TRUE(DesEcbEncipher(Bytes(v.key).data(), data.data(), data.size()));
    EXPECT_EQ(data, Bytes(v.cipher));
  }
}

TEST(DesEcb, RefusesAPartialBlock) {
  // 14 digits give 7 bytes, one short of a DES block.
  std::vector<uint8_t> data = Bytes("0123456789ABCD");
  EXPECT_FALSE(DesEcbEncipher(Bytes("133457799BBCDFF1").data(), data.data(), data.size()));
  // On refusal the buffer is left as it was.
  EXPECT_EQ(data, Bytes("0123456789ABCD"));
}

// NIST SP 800-38A F.2.5, CBC-AES256.Encrypt.
TEST(Aes256Cbc, MatchesSp800_38aF25) {
  const std::vector<uint8_t> key =
      Bytes("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4");
  const std::vector<uint8_t> iv = Bytes("000102030405060708090A0B0C0D0E0F");
  std::vector<uint8_t> data = Bytes(
      "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
      "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710");
  // 64 bytes, four AES blocks, each chained to the ciphertext of the block before.
  ASSERT_TRUE(Aes256CbcEncipher(key.data(), iv.data(), data.data(), data.size()));
  EXPECT_EQ(data, Bytes("F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
                        "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B"));
  // The vector is only read.
  EXPECT_EQ(iv, Bytes("000102030405060708090A0B0C0D0E0F"));

  // 15 bytes, one short of the 16-byte AES block.
  std::vector<uint8_t> partial(15, 0);
  EXPECT_FALSE(Aes256CbcEncipher(key.data(), iv.data(), partial.data(), partial.size()));
}

}  // namespace
