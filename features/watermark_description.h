// The one-line description of a watermark that the watermark feature carries as its value:
//   x, y, red, green, blue, -, -, -, angle (tenths of a degree), -, -, font size, font, text
// Fields 1 to 13 end at a comma; the text runs to the first CR, so it may hold commas.
// Separators that follow each other count as one: an empty field is no field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ParsedWatermark {
  std::u16string hexText;   // the text in the thread's ANSI code page, two digits a byte
  std::u16string fontName;  // a PostScript font name
  int32_t fontSize = 0;
  int32_t angle = 0;    // whole degrees, 0 to 360
  int32_t xOffset = 0;  // PostScript units
  int32_t yOffset = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// None for a description with fewer than fourteen fields, or whose font name is not a
// PostScript name (it is written into the resource as program text, so delimiters or
// blanks in it would change the program).
std::optional<ParsedWatermark> ParseWatermark(std::u16string_view description);

// Tenths of a degree as whole degrees: truncated toward zero, then 0 to 359 for a
// non-negative angle and 1 to 360 for a negative one (-3600 gives 360).
int32_t WatermarkDegrees(int64_t tenths);
