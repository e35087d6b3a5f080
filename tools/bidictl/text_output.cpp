/*
 * Turns the server's raw replies into printable text: DecodeUtf16Le reads UTF-16LE bytes, and
 * FormatSettingsText splits NUL-separated names and values into escaped lines.
 */
#include "tools/bidictl/text_output.h"

#include <algorithm>

#include "platform/codepage.h"

namespace {

// Escaping byte by byte after UTF-8 conversion is enough, because multi-byte UTF-8 sequences never
// contain tab, newline or backslash bytes.
std::string Escape(const std::u16string& text) {
  std::string escaped;
  for (char c : platform::WideToUtf8(text)) {
    switch (c) {
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string FormatSettingsText(const std::u16string& text) {
  std::string lines;
  size_t position = 0;
  auto next = [&] {
    // find returns npos when no NUL follows, and min clamps that to the end, so a last part
    // without its NUL is still taken.
    const size_t end = std::min(text.find(u'\0', position), text.size());
    std::u16string part = text.substr(position, end - position);
    position = end + 1;
    return part;
  };
  while (position < text.size()) {
    const std::u16string name = next();
    if (name.empty()) continue;  // the NUL that closes a list, or the final one
    // A name at the very end gets an empty value; for example u"A\0B\0\0" gives "A\tB\n", with the
    // final NUL skipped as an empty name.
    const std::u16string value = position < text.size() ? next() : std::u16string();
    lines += Escape(name) + '\t' + Escape(value) + '\n';
  }
  return lines;
}

std::u16string DecodeUtf16Le(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first, then the high byte shifted left by 8.
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}
