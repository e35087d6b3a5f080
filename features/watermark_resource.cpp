/*
 * Turns a parsed watermark and the job's language, font pairs and orientation into PostScript
 * resource text. WatermarkTemplateNumber picks one of four templates from the font-pair table and
 * the language. BuildWatermarkResource then turns the offsets for a quarter turn, scales the
 * colour bytes to fractions, formats the chosen template and swaps every comma for a period.
 */
#include "features/watermark_resource.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "common/ascii_fold.h"
#include "common/str_format.h"
#include "features/watermark_templates.h"

namespace {

// Keeps only the primary-language bits of a language identifier: 0x0411 & 0x3FF gives 0x011, which
// equals kLangJapanese.
constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kLangJapanese = 0x11;
constexpr uint16_t kLangChinese = 0x04;

// A null pointer never matches, so null pair entries and a null language code count as unequal.
bool Equals(const char16_t* text, std::u16string_view other) {
  return text && std::u16string_view(text) == other;
}

// Compares the last two units ignoring case, so both "Font-V" and "Font-v" count as vertical; a
// name shorter than two units never does.
bool EndsWithVerticalSuffix(std::u16string_view font) {
  return font.size() >= 2 &&
         PPDParser::CompareFoldingAtoZ(font.substr(font.size() - 2), u"-v") == 0;
}

// Whether the first pair that names the font substitutes the font itself.
bool FontStandsForItself(const ParsedWatermark& watermark, const WatermarkJob& job) {
  if (!job.fontPairs) return false;
  // Only the first pair whose font matches decides; a later pair for the same font is never read,
  // and no match gives false.
  for (size_t i = 0; i < job.fontPairCount; ++i) {
    const WatermarkFontPair& pair = job.fontPairs[i];
    if (Equals(pair.font, watermark.fontName)) return Equals(pair.substitute, watermark.fontName);
  }
  return false;
}

bool IsEastAsian(const WatermarkJob& job) {
  const uint16_t primary = job.languageId & kPrimaryLanguageMask;
  return primary == kLangJapanese || primary == kLangChinese || Equals(job.languageCode, u"ja");
}

// A colour byte as a fraction of full intensity, in single precision.
double Intensity(uint8_t component) { return static_cast<float>(component) / 255.0f; }

// Negating INT32_MIN would overflow, so it maps to INT32_MAX instead.
int32_t Negated(int32_t value) {
  return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                      : -value;
}

}  // namespace

int WatermarkTemplateNumber(const ParsedWatermark& watermark, const WatermarkJob& job) {
  if (FontStandsForItself(watermark, job) || IsEastAsian(job)) {
    return EndsWithVerticalSuffix(watermark.fontName) ? 2 : 1;
  }
  return Equals(job.languageCode, u"en") ? 4 : 3;
}

std::optional<std::u16string> BuildWatermarkResource(const ParsedWatermark& watermark,
                                                     const WatermarkJob& job) {
  // A quarter turn maps (x, y) to (-y, x): offsets 100, 50 become -50, 100.
  const int32_t x = job.quarterTurn ? Negated(watermark.yOffset) : watermark.xOffset;
  const int32_t y = job.quarterTurn ? watermark.xOffset : watermark.yOffset;
  const char16_t* font = watermark.fontName.c_str();
  const char16_t* hex = watermark.hexText.c_str();
  const double red = Intensity(watermark.red);
  const double green = Intensity(watermark.green);
  const double blue = Intensity(watermark.blue);
  const double angle = watermark.angle;

  std::unique_ptr<char16_t[]> text;
  // Templates 1 and 2 take font, hex text, size, then font again, while 3 and 4 take the font five
  // times before hex text and size, so each case passes its own argument order.
  switch (WatermarkTemplateNumber(watermark, job)) {
    case 1:
      text = StrFormatAlloc(watermark::kTemplate1, font, hex, watermark.fontSize, font, red, green,
                            blue, angle, x, y);
      break;
    case 2:
      text = StrFormatAlloc(watermark::kTemplate2, font, hex, watermark.fontSize, font, red, green,
                            blue, angle, x, y);
      break;
    case 3:
      text = StrFormatAlloc(watermark::kTemplate3, font, font, font, font, font, hex,
                            watermark.fontSize, red, green, blue, angle, x, y);
      break;
    default:
      text = StrFormatAlloc(watermark::kTemplate4, font, font, font, font, font, hex,
                            watermark.fontSize, red, green, blue, angle, x, y);
      break;
  }
  // A formatting failure yields no resource, which PrepareResource reports as false.
  if (!text) return std::nullopt;
  std::u16string resource(text.get());
  // A decimal comma would split a PostScript number in two.
  std::replace(resource.begin(), resource.end(), u',', u'.');
  return resource;
}
