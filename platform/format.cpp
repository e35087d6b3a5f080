#include "platform/format.h"

#include <locale.h>

#include <cstdio>

namespace platform {
namespace {

// One "C" locale for the process, made on first use and kept to the end.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

int FormatV(char* buffer, size_t size, const char* format, va_list args) {
  if (!format || (!buffer && size != 0)) return -1;
  const locale_t cLocale = CLocale();
  if (!cLocale) return -1;  // formatting in the user's locale would be silently wrong
  const locale_t previous = uselocale(cLocale);
  const int length = vsnprintf(buffer, size, format, args);
  uselocale(previous);
  return length;
}

int Format(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatV(buffer, size, format, args);
  va_end(args);
  return length;
}

}  // namespace platform
