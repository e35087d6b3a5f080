// The PostScript resource that defines /QRVWaterMark from a parsed watermark description,
// and the choice of its template by language and font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "features/watermark_description.h"

// A font and the font that stands in for it (both PostScript names).
struct WatermarkFontPair {
  const char16_t* font;
  const char16_t* substitute;
};

// Where the job prints the watermark, as the print path knows it.
struct WatermarkJob {
  bool quarterTurn = false;                // offsets turned by 90 degrees
  uint16_t languageId = 0;                 // Windows language identifier
  const char16_t* languageCode = nullptr;  // "en", "ja", ...
  const WatermarkFontPair* fontPairs = nullptr;
  size_t fontPairCount = 0;
};

// 1 to 4: a font that stands for itself, a Japanese or Chinese language id, or language
// code "ja" get 1 (2 for a vertical "-V" font); otherwise "en" gets 4 and any other code 3.
int WatermarkTemplateNumber(const ParsedWatermark& watermark, const WatermarkJob& job);

// The resource text: the chosen template formatted with the watermark, with "." as the
// decimal separator whatever the process locale. None when formatting fails.
std::optional<std::u16string> BuildWatermarkResource(const ParsedWatermark& watermark,
                                                     const WatermarkJob& job);
