#include "common/hex.h"

#include <string>

size_t BytesToHex(const uint8_t* bytes, size_t count, char16_t* out, size_t outSize) {
  if (count > SIZE_MAX / 2) return 0;
  if (!out) return 2 * count;
  if (!bytes || count == 0 || outSize < 2 * count) return 0;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return 2 * count;
}

namespace {

// Decimal digits count their value; anything else its upper-cased code minus 55, which
// gives 10-15 for A-F and a-f. Arithmetic wraps in 8 bits like the stored texts expect.
uint8_t DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<uint8_t>(c - u'0');
  if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
  return static_cast<uint8_t>(c - 55);
}

}  // namespace

size_t HexToBytes(const char16_t* text, uint8_t* out, size_t outSize) {
  if (!text) return 0;
  const size_t count = std::char_traits<char16_t>::length(text) / 2;
  if (!out) return count;
  if (outSize < count) return 0;
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<uint8_t>(DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1]));
  }
  return count;
}
