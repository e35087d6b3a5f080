/*
 * Parses a watermark description of fourteen fields into a ParsedWatermark. The first thirteen
 * fields end at commas and the last at a carriage return. The font name must use only regular
 * PostScript characters, and the text must convert to the thread's ANSI code page; it is kept as
 * hexadecimal. Numeric fields read leniently, with unreadable ones as 0, and are clamped into
 * int32. The angle arrives in tenths of a degree and is reduced by WatermarkDegrees.
 */
#include "features/watermark_description.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/hex.h"
#include "common/number_text.h"
#include "features/output_text.h"
#include "platform/codepage.h"

namespace {

constexpr size_t kFieldCount = 14;

enum Field : size_t {
  kXOffset = 0,
  kYOffset = 1,
  kRed = 2,
  kGreen = 3,
  kBlue = 4,
  kAngle = 8,
  kFontSize = 11,
  kFontName = 12,
  kText = 13,
};

using Fields = std::array<std::u16string_view, kFieldCount>;

// The next token of `text` from `at` that `separator` ends, leading separators skipped;
// none when only separators are left.
std::optional<std::u16string_view> NextToken(std::u16string_view text, size_t& at,
                                             char16_t separator) {
  while (at < text.size() && text[at] == separator) ++at;
  // Runs of separators collapse: "a,,b" gives "a" and then "b", so an empty field shifts the
  // fields after it.
  if (at == text.size()) return std::nullopt;
  const size_t end = std::min(text.find(separator, at), text.size());
  const std::u16string_view token = text.substr(at, end - at);
  // A last token with no separator ends at the end of the text.
  at = end == text.size() ? end : end + 1;
  return token;
}

std::optional<Fields> SplitFields(std::u16string_view description) {
  Fields fields;
  size_t at = 0;
  for (size_t i = 0; i < kFieldCount; ++i) {
    // The last field ends at a carriage return, so the watermark text may contain commas.
    const auto token = NextToken(description, at, i + 1 < kFieldCount ? u',' : u'\r');
    // Fewer than fourteen tokens give none.
    if (!token) return std::nullopt;
    fields[i] = *token;
  }
  return fields;
}

// An optional sign and digits after blanks; no digits (or a number beyond 64 bits) read 0.
int64_t ReadInteger(std::u16string_view field) { return ParseLeadingInteger(field).value_or(0); }

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The regular characters of PostScript syntax: printable ASCII without the delimiters.
bool IsPostScriptName(std::u16string_view name) {
  constexpr std::u16string_view kDelimiters = u"()<>[]{}/%";
  return !name.empty() && std::all_of(name.begin(), name.end(), [&](char16_t c) {
    // Allowed characters are 0x21 to 0x7E without the delimiters: "Helvetica-Bold" passes, but
    // "Times Roman" fails on its space.
    return c > 0x20 && c < 0x7F && kDelimiters.find(c) == std::u16string_view::npos;
  });
}

std::optional<std::u16string> HexOfAnsiText(std::u16string_view text) {
  const std::optional<std::string> bytes = OutputText(text, platform::kCodePageThreadAnsi, char());
  // A text that converts to no bytes is refused as well.
  if (!bytes || bytes->empty()) return std::nullopt;
  // Each byte takes two hexadecimal digits.
  std::u16string hex(2 * bytes->size(), u'\0');
  if (BytesToHex(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), hex.data(),
                 hex.size()) == 0) {
    return std::nullopt;
  }
  return hex;
}

}  // namespace

int32_t WatermarkDegrees(int64_t tenths) {
  // Tenths are truncated toward zero: 450 gives 45, 3700 gives 10, -900 gives 270, and -3600 gives
  // 360.
  const int64_t degrees = tenths / 10;
  return static_cast<int32_t>(degrees >= 0 ? degrees % 360 : 360 - (-degrees) % 360);
}

std::optional<ParsedWatermark> ParseWatermark(std::u16string_view description) {
  // The description is a C string: whatever follows a NUL is not part of it.
  description = description.substr(0, description.find(u'\0'));
  const std::optional<Fields> fields = SplitFields(description);
  if (!fields) return std::nullopt;
  const Fields& field = *fields;
  if (!IsPostScriptName(field[kFontName])) return std::nullopt;
  std::optional<std::u16string> hex = HexOfAnsiText(field[kText]);
  if (!hex) return std::nullopt;

  ParsedWatermark watermark;
  watermark.hexText = std::move(*hex);
  watermark.fontName = std::u16string(field[kFontName]);
  // Out-of-range values clamp: 5000000000 becomes INT32_MAX.
  watermark.fontSize = ClampToInt32(ReadInteger(field[kFontSize]));
  watermark.angle = WatermarkDegrees(ClampToInt32(ReadInteger(field[kAngle])));
  watermark.xOffset = ClampToInt32(ReadInteger(field[kXOffset]));
  watermark.yOffset = ClampToInt32(ReadInteger(field[kYOffset]));
  // Only the low byte of a colour component counts.
  watermark.red = static_cast<uint8_t>(ReadInteger(field[kRed]));
  // For example, 300 reads as 44 and -1 reads as 255.
  watermark.green = static_cast<uint8_t>(ReadInteger(field[kGreen]));
  watermark.blue = static_cast<uint8_t>(ReadInteger(field[kBlue]));
  return watermark;
}
