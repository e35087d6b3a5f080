// The cipher service of password strings: RC4 under a key derived from a pass phrase the
// way the Windows base cryptographic provider derives it, so that texts stored by either
// system stay readable by the other. One object serves one call site and is then dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class Crypto {
 public:
  // `passPhrase` null or empty, an algorithm other than RC4, or a key length other than the
  // base provider's 40 bits (0 means that default) leave an object without a key.
  Crypto(const char16_t* passPhrase, uint32_t algorithm, uint32_t keyBits);
  // The service under the configured pass phrase, RC4 and 40 bits.
  static Crypto ForPasswords();
  virtual ~Crypto();
  Crypto(const Crypto&) = delete;
  Crypto& operator=(const Crypto&) = delete;

  bool hasKey() const { return hasKey_; }

  // Enciphers `text` with its UTF-16LE terminator and returns the ciphertext as NUL-
  // terminated upper-case hexadecimal, 4 * (length + 1) digits. Null without a key or text.
  std::unique_ptr<char16_t[]> Encrypt(const char16_t* text) const;

  // Deciphers the bytes of a hexadecimal text (an odd last digit is ignored) and returns
  // them as UTF-16LE code units followed by a NUL unit; an odd byte count leaves the high
  // byte of the last unit zero. Null without a key or text, or when it holds no byte.
  std::unique_ptr<char16_t[]> Decrypt(const char16_t* hexText) const;

 private:
  static constexpr size_t kKeyBytes = 16;  // 40 key bits and 88 bits of zero salt

  // Enciphering and deciphering are the same RC4 pass from the start of the key stream.
  void Transform(uint8_t* data, size_t length) const;

  uint8_t key_[kKeyBytes] = {};
  bool hasKey_ = false;
};
