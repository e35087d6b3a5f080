// printf-style formatting into new or given buffers, always in the "C" locale: "." is the
// decimal point whatever the user's locale.
//
// Narrow templates follow printf exactly (vsnprintf underneath).
//
// Wide templates are char16_t text and take the same conversions with these argument types:
//   %s, %ls       const char16_t*  (wide text, as wide templates take it on Windows;
//                                   width and precision count UTF-16 units)
//   %hs           const char*      (UTF-8 text)
//   %c, %lc       char16_t         (passed as int; one UTF-16 unit)
//   %hc           char             (passed as int; the byte becomes the unit of equal value)
//   numbers       as printf: %d %i %u %o %x %X %e %E %f %F %g %G %a %A %p with the flags
//                 - + space # 0, width, precision ('*' too) and the length modifiers
//                 hh h l ll L z j t; numbers are formatted by vsnprintf, so they match it
//   %%            a percent sign
// %n is refused (the call fails), as is any conversion or flag not listed. A null string
// argument prints "(null)" (nothing when the precision is below 6), as glibc does.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>

// A new array holding the formatted text, or null on error.
std::unique_ptr<char[]> StrFormatAlloc(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::unique_ptr<char16_t[]> StrFormatAlloc(const char16_t* format, ...);

// With a null buffer: the size needed, terminating NUL included. Otherwise formats into
// `buffer` of `size` characters and returns the number of characters written, terminating
// NUL included. Returns 0 on error: null format, bad conversion, or a buffer too small for
// the whole text (the buffer then holds an empty string when it has room for one). Never
// writes past `size`.
size_t StrFormatInto(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
size_t StrFormatInto(char16_t* buffer, size_t size, const char16_t* format, ...);

// The same with an argument list.
std::unique_ptr<char[]> StrFormatAllocV(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));
std::unique_ptr<char16_t[]> StrFormatAllocV(const char16_t* format, va_list args);
size_t StrFormatIntoV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
size_t StrFormatIntoV(char16_t* buffer, size_t size, const char16_t* format, va_list args);
