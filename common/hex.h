// Bytes as upper-case hexadecimal text and back.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes two characters per byte, high nibble first, digits 0-9 and A-F; no terminator.
// With a null output: returns 2 * count. Returns 0 when count is 0, bytes is null or
// outSize (in characters) is below 2 * count; otherwise 2 * count.
size_t BytesToHex(const uint8_t* bytes, size_t count, char16_t* out, size_t outSize);

// Decodes pairs of hexadecimal digits from the start of the NUL-terminated `text`; an odd
// last digit is ignored. Digits are case-insensitive; a character that is no decimal digit
// counts as its upper-cased code minus 55 (A-F give 10-15; other characters are not
// rejected, as stored texts were written that way). With a null output: returns the number
// of bytes the text holds. Returns 0 (writing nothing) for a null text or when outSize is
// below that number; otherwise the number of bytes written.
size_t HexToBytes(const char16_t* text, uint8_t* out, size_t outSize);
