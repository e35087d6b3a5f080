/*
 * Derives a 16-byte RC4 key from a UTF-16 pass phrase with MD5, keeping the first 5 digest bytes
 * and leaving the other 11 zero, and uses that one key for both directions. Encrypt turns text
 * into little-endian bytes, runs Transform on them and writes hexadecimal. Decrypt parses the
 * hexadecimal, runs Transform and rebuilds the code units. Each call starts a fresh key stream,
 * and the digests, cipher state, plaintext bytes and key are wiped after use.
 */
#include "security/crypto.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>
#include <new>
#include <string>

#include "common/hex.h"
#include "security/pass_phrase.h"
#include "security/secure_wipe.h"

namespace {

constexpr size_t kBaseProviderKeyBits = 40;

}  // namespace

Crypto::Crypto(const char16_t* passPhrase, uint32_t algorithm, uint32_t keyBits) {
  // Any rejected argument returns here with hasKey_ still false, which makes Encrypt and Decrypt
  // return null.
  if (!passPhrase || !*passPhrase || algorithm != kCalgRc4) return;
  if (keyBits != 0 && keyBits != kBaseProviderKeyBits) return;

  md5_ctx hash;
  md5_init(&hash);
  // The pass phrase is hashed as UTF-16LE without its terminator.
  for (const char16_t* c = passPhrase; *c; ++c) {
    // Low byte first: u'A' (0x0041) is hashed as 0x41, then 0x00.
    const uint8_t unit[2] = {static_cast<uint8_t>(*c & 0xFF), static_cast<uint8_t>(*c >> 8)};
    md5_update(&hash, sizeof unit, unit);
  }
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&hash, sizeof digest, digest);
  // The base provider keeps the first 5 bytes and salts them with 11 zero bytes.
  std::memcpy(key_, digest, kBaseProviderKeyBits / 8);
  SecureWipe(digest, sizeof digest);
  SecureWipe(&hash, sizeof hash);
  hasKey_ = true;
}

Crypto Crypto::ForPasswords() {
  return Crypto(PasswordPassPhrase().c_str(), kCalgRc4, kPasswordKeyBits);
}

Crypto::~Crypto() { SecureWipe(key_, sizeof key_); }

void Crypto::Transform(uint8_t* data, size_t length) const {
  arcfour_ctx cipher;
  arcfour_set_key(&cipher, kKeyBytes, key_);
  arcfour_crypt(&cipher, length, data, data);
  SecureWipe(&cipher, sizeof cipher);
}

std::unique_ptr<char16_t[]> Crypto::Encrypt(const char16_t* text) const {
  if (!hasKey_ || !text) return nullptr;
  // length counts the terminator, so "ab" gives length 3, 6 bytes and 12 hexadecimal digits.
  const size_t length = std::char_traits<char16_t>::length(text) + 1;
  const size_t byteCount = 2 * length;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[byteCount]);
  std::unique_ptr<char16_t[]> hex(new (std::nothrow) char16_t[2 * byteCount + 1]);
  if (!bytes || !hex) return nullptr;
  for (size_t i = 0; i < length; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  Transform(bytes.get(), byteCount);
  BytesToHex(bytes.get(), byteCount, hex.get(), 2 * byteCount);
  hex[2 * byteCount] = u'\0';
  SecureWipe(bytes.get(), byteCount);
  return hex;
}

std::unique_ptr<char16_t[]> Crypto::Decrypt(const char16_t* hexText) const {
  if (!hasKey_ || !hexText) return nullptr;
  const size_t byteCount = HexToBytes(hexText, nullptr, 0);
  if (byteCount == 0) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[byteCount]);
  // Whole units for every byte, plus a NUL unit, all zero to start with.
  const size_t unitCount = (byteCount + 1) / 2 + 1;
  std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[unitCount]());
  if (!bytes || !text) return nullptr;
  if (HexToBytes(hexText, bytes.get(), byteCount) != byteCount) return nullptr;
  Transform(bytes.get(), byteCount);
  for (size_t i = 0; i < byteCount; ++i) {
    // Even bytes fill the low half and odd bytes the high half of unit i / 2, which relies on the
    // zero-initialised allocation.
    text[i / 2] |= static_cast<char16_t>(bytes[i] << (i % 2 ? 8 : 0));
  }
  SecureWipe(bytes.get(), byteCount);
  return text;
}
