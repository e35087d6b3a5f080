// printf-style formatting in the "C" locale: "." is the decimal point whatever locale the
// process or the thread has chosen.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace platform {

// vsnprintf under the "C" locale. Returns the length of the full text (terminator not
// counted), as vsnprintf does, or -1 on error. Writes at most `size` bytes; a null buffer
// with size 0 measures.
int FormatV(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int Format(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
