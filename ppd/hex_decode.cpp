/*
 * Replaces each '<'-delimited run of hexadecimal digits in a PPD string with the text its bytes
 * give in the code page, copying other characters unchanged.
 */
#include "ppd/hex_decode.h"

#include "platform/codepage.h"

namespace PPDParser {

namespace {
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

std::u16string HexDecode(std::u16string_view text, uint32_t codePage) {
  std::u16string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'<') {
      result.push_back(text[i++]);
      continue;
    }
    std::string bytes;
    int high = -1;
    for (++i; i < text.size() && text[i] != u'>'; ++i) {
      const int digit = HexDigit(text[i]);
      // Non-digits such as spaces are skipped, and digits pair up across them. So "<4 1 4>" yields
      // one byte from 4 and 1, and the last 4 is dropped.
      if (digit < 0) continue;
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<char>((high << 4) | digit));
        high = -1;
      }
    }
    if (i < text.size()) ++i;  // the '>'
    // An empty run, or one whose bytes the code page cannot convert, vanishes from the result.
    if (bytes.empty()) continue;
    std::u16string decoded;
    if (platform::MultiByteToWide(codePage, bytes, decoded)) result += decoded;
  }
  return result;
}

}  // namespace PPDParser
