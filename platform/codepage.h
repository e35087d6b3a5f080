// Code-page conversion between Windows code pages and UTF-16, over iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kCodePageAnsi = 0;        // CP_ACP
inline constexpr uint32_t kCodePageThreadAnsi = 3;  // CP_THREAD_ACP
inline constexpr uint32_t kCodePageUtf8 = 65001;    // CP_UTF8

// The process ANSI code page: setting BIDI_ANSI_CODEPAGE, default 1252.
uint32_t AnsiCodePage();

// Maps 0 and 3 to the process ANSI code page; other numbers are returned unchanged.
uint32_t ResolveCodePage(uint32_t codePage);

// True for the code pages this platform converts (CP1250-1258, 874, 932, 936, 949, 950,
// UTF-8, and 0/3 through the ANSI code page).
bool IsCodePageSupported(uint32_t codePage);

// Widens the leading ASCII bytes (0x00 to 0x7F) of `bytes` into `out`, which has room for
// bytes.size() units, and returns how many there were. Every supported code page maps these
// bytes to the same code points, so for a supported code page they are already converted.
size_t WidenAscii(std::string_view bytes, char16_t* out);
// The reverse: narrows the leading units of `text` below 0x80 into `out`, which has room for
// text.size() bytes, and returns how many there were.
size_t NarrowAscii(std::u16string_view text, char* out);

// Converts bytes in `codePage` to UTF-16. Bytes that do not convert become U+FFFD and the
// rest of the text survives. Embedded NULs are converted like any other character.
// Returns false only when the code page is not supported (then `out` is left empty).
bool MultiByteToWide(uint32_t codePage, std::string_view bytes, std::u16string& out);

// Converts UTF-16 to bytes in `codePage`. Characters that do not convert (and unpaired
// surrogates) become '?'. Returns false only when the code page is not supported.
bool WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string& out);

// UTF-8 <-> UTF-16 shorthands over the two functions above.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);

}  // namespace platform
