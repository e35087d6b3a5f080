/*
 * Formats printf-style templates, narrow and wide, into new arrays or caller buffers. Narrow
 * templates go straight to platform::FormatV, once to measure and once to write, each pass with
 * its own copy of the arguments. Wide templates are parsed by WideFormatter: each conversion
 * becomes a Spec, numbers are fetched at their declared width and printed through a rebuilt narrow
 * conversion, and strings and characters are cut and padded directly. The variadic entry points
 * only bracket their va_list and forward to the V forms.
 */
#include "common/str_format.h"

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/codepage.h"
#include "platform/format.h"

namespace {

// The parts of one printf conversion, '*' already resolved from the arguments.
struct Spec {
  // Flag characters in the order they were met; a '-' is appended for a negative '*' width.
  std::string flags;
  // -1 marks a width or precision that was not given.
  int width = -1;
  int precision = -1;
  std::string length;  // "", "hh", "h", "l", "ll", "L", "z", "j", "t"
  char16_t conversion = 0;

  bool LeftAligned() const { return flags.find('-') != std::string::npos; }

  // The narrow printf conversion for a value fetched as `valueLength` (e.g. "ll").
  std::string Printf(const char* valueLength) const {
    // Flags "-", width 8, precision 3, value length "ll" and conversion d give "%-8.3lld"; the
    // template's own length modifier is replaced by the one the value was fetched as.
    std::string text = "%" + flags;
    if (width > 0) text += std::to_string(width);
    if (precision >= 0) text += "." + std::to_string(precision);
    text += valueLength;
    text += static_cast<char>(conversion);
    return text;
  }
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a decimal number; false when it would not fit an int.
bool ReadNumber(const char16_t*& p, int& value) {
  // Accumulates in long long and checks after every digit, so "2147483648" fails before the value
  // can wrap; no digits at all leave 0.
  long long number = 0;
  while (IsDigit(*p)) {
    number = number * 10 + (*p++ - u'0');
    if (number > INT_MAX) return false;
  }
  value = static_cast<int>(number);
  return true;
}

template <typename Value>
bool AppendPrintf(const Spec& spec, const char* valueLength, Value value, std::u16string& out) {
  const std::string format = spec.Printf(valueLength);
  // The first pass, with no buffer, only measures; the second writes into length + 1 characters
  // and must report the same length.
  const int length = platform::Format(nullptr, 0, format.c_str(), value);
  if (length < 0) return false;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (platform::Format(text.data(), text.size(), format.c_str(), value) != length) return false;
  text.resize(static_cast<size_t>(length));
  out.append(text.begin(), text.end());  // numbers in the "C" locale are ASCII
  return true;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Appends text with the precision (in UTF-16 units, never splitting a surrogate pair) and
// the width of `spec`.
void AppendText(const Spec& spec, std::u16string_view text, std::u16string& out) {
  if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
    size_t cut = static_cast<size_t>(spec.precision);
    // A cut right after a high surrogate drops that surrogate too: precision 2 over "a" and a
    // surrogate pair keeps only "a".
    if (cut > 0 && IsHighSurrogate(text[cut - 1])) --cut;
    text = text.substr(0, cut);
  }
  // Width counts UTF-16 units and pads with spaces only; no width, or a text at least that long,
  // adds nothing.
  const size_t padding = spec.width > 0 && static_cast<size_t>(spec.width) > text.size()
                             ? spec.width - text.size()
                             : 0;
  if (!spec.LeftAligned()) out.append(padding, u' ');
  out.append(text);
  if (spec.LeftAligned()) out.append(padding, u' ');
}

// Formats a wide template; owns its copy of the argument list.
class WideFormatter {
 public:
  // The copy lets Run consume its own list while the caller's va_list is not advanced.
  explicit WideFormatter(va_list args) { va_copy(args_, args); }
  ~WideFormatter() { va_end(args_); }
  WideFormatter(const WideFormatter&) = delete;
  WideFormatter& operator=(const WideFormatter&) = delete;

  bool Run(const char16_t* format, std::u16string& out) {
    // Stops at the first bad conversion; text appended so far stays in `out`, and every caller
    // discards it on failure.
    for (const char16_t* p = format; *p;) {
      if (*p != u'%') {
        out += *p++;
        continue;
      }
      ++p;
      if (*p == u'%') {
        out += *p++;
        continue;
      }
      Spec spec;
      if (!Parse(p, spec) || !Convert(spec, out)) return false;
    }
    return true;
  }

 private:
  bool Parse(const char16_t*& p, Spec& spec) {
    // The < 0x80 test keeps a wide character from being narrowed onto a flag, and the *p test
    // keeps strchr from matching the terminator.
    while (*p && *p < 0x80 && std::strchr("-+ #0", static_cast<char>(*p))) {
      spec.flags += static_cast<char>(*p++);
    }
    if (*p == u'*') {
      ++p;
      spec.width = va_arg(args_, int);
      if (spec.width < 0) {  // a negative width is the '-' flag and its magnitude
        // INT_MIN has no positive counterpart in int, so its magnitude cannot be taken.
        if (spec.width == INT_MIN) return false;
        spec.flags += '-';
        spec.width = -spec.width;
      }
    } else if (IsDigit(*p) && !ReadNumber(p, spec.width)) {
      return false;
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        spec.precision = va_arg(args_, int);
        if (spec.precision < 0) spec.precision = -1;  // as if omitted
      } else if (!ReadNumber(p, spec.precision)) {    // "." alone is precision 0
        return false;
      }
    }
    // Two-letter modifiers come first so that "hh" and "ll" are not read as "h" or "l"; std::equal
    // stops at the first differing character, so the terminator ends a match early.
    for (const char* length : {"hh", "ll", "h", "l", "L", "z", "j", "t"}) {
      const size_t n = std::strlen(length);
      if (std::equal(length, length + n, p, p + n)) {
        spec.length = length;
        p += n;
        break;
      }
    }
    // A template ending after the flags, width, precision or modifier has no conversion.
    if (!*p) return false;
    spec.conversion = *p++;
    return true;
  }

  bool Convert(const Spec& spec, std::u16string& out) {
    switch (spec.conversion) {
      case u'd':
      case u'i':
        // Integers are widened to long long or unsigned long long and always printed with "ll", so
        // the narrow printf sees one type whatever the modifier.
        return AppendPrintf(spec, "ll", FetchSigned(spec.length), out);
      case u'u':
      case u'o':
      case u'x':
      case u'X':
        return AppendPrintf(spec, "ll", FetchUnsigned(spec.length), out);
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        // "L" takes a long double; "l" is accepted and reads a double, as in printf; any other
        // modifier fails.
        if (spec.length == "L") return AppendPrintf(spec, "L", va_arg(args_, long double), out);
        if (!spec.length.empty() && spec.length != "l") return false;
        return AppendPrintf(spec, "", va_arg(args_, double), out);
      case u'p':
        if (!spec.length.empty()) return false;
        return AppendPrintf(spec, "", va_arg(args_, void*), out);
      case u'c':
        return AppendCharacter(spec, out);
      case u's':
        return AppendString(spec, out);
      default:  // %n and anything unknown
        return false;
    }
  }

  long long FetchSigned(const std::string& length) {
    // Each value is read as its promoted type and then narrowed: %hhd of 200 gives -56, and %hhu
    // below of 300 gives 44.
    if (length == "hh") return static_cast<signed char>(va_arg(args_, int));
    if (length == "h") return static_cast<short>(va_arg(args_, int));
    if (length == "l") return va_arg(args_, long);
    if (length == "ll") return va_arg(args_, long long);
    if (length == "z") return va_arg(args_, ssize_t);
    if (length == "j") return va_arg(args_, intmax_t);
    if (length == "t") return va_arg(args_, ptrdiff_t);
    return va_arg(args_, int);
  }

  unsigned long long FetchUnsigned(const std::string& length) {
    if (length == "hh") return static_cast<unsigned char>(va_arg(args_, unsigned));
    if (length == "h") return static_cast<unsigned short>(va_arg(args_, unsigned));
    if (length == "l") return va_arg(args_, unsigned long);
    if (length == "ll") return va_arg(args_, unsigned long long);
    if (length == "z") return va_arg(args_, size_t);
    if (length == "j") return va_arg(args_, uintmax_t);
    // ptrdiff_t is read signed, as it was passed, and then converted to its unsigned type.
    if (length == "t")
      return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(args_, ptrdiff_t));
    return va_arg(args_, unsigned);
  }

  bool AppendCharacter(Spec spec, std::u16string& out) {
    if (!spec.length.empty() && spec.length != "l" && spec.length != "h") return false;
    const int code = va_arg(args_, int);
    // "h" keeps only the low byte of the argument as the character code; no modifier or "l" keeps
    // a whole UTF-16 unit.
    const char16_t c =
        spec.length == "h" ? static_cast<unsigned char>(code) : static_cast<char16_t>(code);
    // Precision does not apply to %c, so %.0c still writes its character.
    spec.precision = -1;
    AppendText(spec, std::u16string_view(&c, 1), out);
    return true;
  }

  bool AppendString(const Spec& spec, std::u16string& out) {
    // "h" marks a narrow UTF-8 string, converted before it is cut and padded; no modifier or "l"
    // marks a char16_t string.
    if (spec.length == "h") {
      const char* text = va_arg(args_, const char*);
      if (!text) return AppendNull(spec, out);
      AppendText(spec, platform::Utf8ToWide(text), out);
      return true;
    }
    if (!spec.length.empty() && spec.length != "l") return false;
    const char16_t* text = va_arg(args_, const char16_t*);
    if (!text) return AppendNull(spec, out);
    AppendText(spec, text, out);
    return true;
  }

  // glibc prints "(null)" for a null string unless the precision is too short for it.
  bool AppendNull(const Spec& spec, std::u16string& out) {
    AppendText(spec, spec.precision < 0 || spec.precision >= 6 ? u"(null)" : u"", out);
    return true;
  }

  va_list args_;
};

bool FormatWide(const char16_t* format, va_list args, std::u16string& out) {
  if (!format) return false;
  WideFormatter formatter(args);
  try {
    return formatter.Run(format, out);
  } catch (const std::bad_alloc&) {  // a width no memory holds fails like any bad format
    return false;
  }
}

}  // namespace

std::unique_ptr<char[]> StrFormatAllocV(const char* format, va_list args) {
  if (!format) return nullptr;
  va_list measure;
  // Each pass needs its own copy, since a consumed va_list cannot be reused; the caller's list is
  // left as it was.
  va_copy(measure, args);
  const int length = platform::FormatV(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return nullptr;
  const size_t size = static_cast<size_t>(length) + 1;
  auto text = std::make_unique<char[]>(size);
  va_list write;
  va_copy(write, args);
  const int written = platform::FormatV(text.get(), size, format, write);
  va_end(write);
  // A write pass that needs more room than the measure found means the arguments did not format
  // the same way twice, and the text is then refused.
  if (written < 0 || static_cast<size_t>(written) + 1 > size) return nullptr;
  return text;
}

std::unique_ptr<char16_t[]> StrFormatAllocV(const char16_t* format, va_list args) {
  std::u16string text;
  if (!FormatWide(format, args, text)) return nullptr;
  // The wide text is formatted in full first, then copied with its terminator into an array of
  // exactly that size.
  auto copy = std::make_unique<char16_t[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), copy.get());
  copy[text.size()] = u'\0';
  return copy;
}

size_t StrFormatIntoV(char* buffer, size_t size, const char* format, va_list args) {
  if (!format) return 0;
  va_list copy;
  va_copy(copy, args);
  const int length = buffer ? platform::FormatV(buffer, size, format, copy)
                            : platform::FormatV(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  // The count includes the terminator, so a caller sizing a buffer can pass the result back as
  // `size`.
  const size_t needed = static_cast<size_t>(length) + 1;
  if (!buffer) return needed;
  // Whatever FormatV wrote into a buffer that is too small is replaced by an empty string, so a
  // failure never leaves a cut result.
  if (needed > size) {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  return needed;
}

size_t StrFormatIntoV(char16_t* buffer, size_t size, const char16_t* format, va_list args) {
  std::u16string text;
  // Formatted in full before the buffer is touched, so nothing is partly written and the measure
  // and the write cannot differ.
  const bool formatted = FormatWide(format, args, text);
  const size_t needed = text.size() + 1;
  // A failed template with a null buffer returns 0, not a size.
  if (formatted && !buffer) return needed;
  if (!formatted || needed > size) {
    if (buffer && size > 0) buffer[0] = u'\0';
    return 0;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return needed;
}

std::unique_ptr<char[]> StrFormatAlloc(const char* format, ...) {
  va_list args;
  // va_start and va_end stay here around the forwarding call; every V form works on its own copy
  // of the list.
  va_start(args, format);
  auto text = StrFormatAllocV(format, args);
  va_end(args);
  return text;
}

std::unique_ptr<char16_t[]> StrFormatAlloc(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  auto text = StrFormatAllocV(format, args);
  va_end(args);
  return text;
}

size_t StrFormatInto(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t written = StrFormatIntoV(buffer, size, format, args);
  va_end(args);
  return written;
}

size_t StrFormatInto(char16_t* buffer, size_t size, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t written = StrFormatIntoV(buffer, size, format, args);
  va_end(args);
  return written;
}
