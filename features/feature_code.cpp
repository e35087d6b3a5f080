/*
 * Produces PostScript feature code in a narrow and a UTF-16 form from one set of templates on the
 * character type. Build chains the parts: Substitute puts the escaped value in place of "<key>" in
 * the template, measuring on a pass with no buffer and writing on a second. Wrap then surrounds
 * the result with the %%BeginFeature and %%EndFeature comment lines. Most exported routines catch
 * allocation failures through ZeroOnFailure and report them as 0, the same answer as bad input.
 */
#include "features/feature_code.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include "common/postscript_chars.h"
#include "features/output_text.h"
#include "platform/codepage.h"

namespace {

template <typename Char>
using View = std::basic_string_view<Char>;

template <typename Char>
View<Char> ViewOf(const Char* text) {
  // Null becomes an empty view, since constructing a string_view from a null pointer is undefined.
  return text ? View<Char>(text) : View<Char>();
}

// An ASCII literal in the character type of the form.
template <typename Char>
std::basic_string<Char> Ascii(std::string_view text) {
  // Each char is converted by value, so only ASCII literals come out right in the wide form.
  return std::basic_string<Char>(text.begin(), text.end());
}

template <typename Char>
bool HasLineBreak(View<Char> text) {
  return text.find(Char('\r')) != View<Char>::npos || text.find(Char('\n')) != View<Char>::npos;
}

uint32_t ToSize(size_t size) {
  // Sizes that do not fit below UINT32_MAX become 0, which callers read as failure.
  return size < std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(size) : 0;
}

template <typename Char>
uint32_t Wrap(const Char* key, const Char* option, const Char* code, Char* buffer, uint32_t size) {
  const View<Char> keyText = ViewOf(key);
  // The option may be empty; only a null option is refused.
  if (keyText.empty() || !option) return 0;
  const View<Char> optionText(option);
  const View<Char> codeText = ViewOf(code);
  if (HasLineBreak(keyText) || HasLineBreak(optionText)) return 0;

  // The fixed text, "%%EmptyOption" and NUL included, is 51 characters, so the estimate never
  // falls below the real size and CopyOut below cannot fail for lack of room.
  const uint32_t estimate = ToSize(keyText.size() + codeText.size() + optionText.size() + 62);
  // A large enough buffer gets the exact length + 1, which is smaller than the estimate a query
  // returned.
  if (!buffer || size < estimate) return estimate;

  std::basic_string<Char> block = Ascii<Char>("%%BeginFeature: ");
  block.append(keyText).append(1, Char(' ')).append(optionText).append(Ascii<Char>("\r\n  "));
  if (codeText.empty()) {
    block.append(Ascii<Char>("%%EmptyOption"));
  } else {
    block.append(codeText);
  }
  block.append(Ascii<Char>("\r\n%%EndFeature\r\n"));
  return CopyOut(block, buffer, size);
}

// The bytes that escaping works on: the narrow form's own, the wide form's in the thread's
// ANSI code page (UTF-8 for a text with the byte-order mark, as the narrow form has it).
std::string BytesToEscape(View<char> value) { return std::string(value); }

std::string BytesToEscape(View<char16_t> value) {
  // A failed conversion gives no bytes, so the value is substituted as empty text.
  return OutputText(value, platform::kCodePageThreadAnsi, char()).value_or(std::string());
}

size_t EscapedSize(std::string_view bytes) {
  // Starts at 1 for the NUL.
  size_t size = 1;
  for (const char byte : bytes) size += IsPostScriptStringChar(static_cast<uint8_t>(byte)) ? 1 : 4;
  return size;
}

template <typename Char>
uint32_t Escape(const char* bytes, size_t count, Char* buffer, uint32_t size) {
  // A null pointer is read as no bytes, whatever count says.
  const std::string_view input = bytes ? std::string_view(bytes, count) : std::string_view();
  if (!buffer) return ToSize(EscapedSize(input));
  size_t written = 0;
  size_t consumed = 0;
  for (; consumed < input.size(); ++consumed) {
    const auto byte = static_cast<uint8_t>(input[consumed]);
    if (IsPostScriptStringChar(byte)) {
      if (written + 1 > size) break;
      buffer[written++] = Char(byte);
    } else {
      if (written + 4 > size) break;
      buffer[written++] = Char('\\');
      // Three octal digits, highest first: "(" (0x28) becomes \050.
      buffer[written++] = Char('0' + ((byte >> 6) & 7));
      buffer[written++] = Char('0' + ((byte >> 3) & 7));
      buffer[written++] = Char('0' + (byte & 7));
    }
  }
  // Otherwise size is returned, marking that output stopped early or that no room was left for the
  // NUL.
  if (consumed == input.size() && written < size) {
    buffer[written] = Char();
    return static_cast<uint32_t>(written + 1);
  }
  return size;
}

// Where "<name>" starts in `templ` at or after `from`, or npos.
template <typename Char>
size_t FindPlaceholder(View<Char> templ, View<Char> name, size_t from) {
  while (from < templ.size()) {
    const size_t open = templ.find(Char('<'), from);
    if (open == View<Char>::npos) return open;
    const View<Char> after = templ.substr(open + 1);
    // The name must be followed by ">" at once, so "<keyx>" does not match the name "key".
    if (after.starts_with(name) && after.size() > name.size() && after[name.size()] == Char('>')) {
      return open;
    }
    // Resuming two past the "<" is what makes "<<key>>" match nothing.
    from = open + 2;
  }
  return View<Char>::npos;
}

template <typename Char>
uint32_t Substitute(const Char* name, const Char* value, const Char* templ, Char* buffer,
                    uint32_t size, bool escape) {
  if (!name || !templ) return 0;
  const View<Char> nameText(name);
  const View<Char> valueText = ViewOf(value);
  const View<Char> templText(templ);
  // With an empty value there is nothing to convert, so escaping is turned off and each
  // placeholder simply disappears.
  if (valueText.empty()) escape = false;

  std::string escapeBytes;
  size_t replacement = valueText.size();
  if (escape) {
    escapeBytes = BytesToEscape(valueText);
    replacement = EscapedSize(escapeBytes);
  }

  size_t total = 0;
  size_t written = 0;
  size_t position = 0;
  for (;;) {
    const size_t found = FindPlaceholder(templText, nameText, position);
    const bool isLast = found == View<Char>::npos;
    const View<Char> prefix =
        templText.substr(position, isLast ? View<Char>::npos : found - position);
    const size_t inserted = isLast ? 0 : replacement;
    total += prefix.size() + inserted;
    if (buffer) {
      // The test keeps at least one unit spare beyond this step, which leaves room for the final
      // NUL; a shortfall found midway returns 0 with the buffer partly written.
      if (size - written <= prefix.size() + inserted) return 0;
      written += prefix.copy(buffer + written, prefix.size());
      if (!isLast && escape) {
        // Escape counts its NUL in the result, and subtracting it lets the next prefix overwrite
        // that NUL; it cannot stop early, since the check above reserved the full escaped size.
        written += Escape(escapeBytes.data(), escapeBytes.size(), buffer + written,
                          static_cast<uint32_t>(size - written)) -
                   1;
      } else if (!isLast) {
        written += valueText.copy(buffer + written, valueText.size());
      }
    }
    if (isLast) break;
    // Skips the name and its two angle brackets.
    position = found + nameText.size() + 2;
  }
  if (buffer) buffer[written] = Char();
  // With escaping, each occurrence counts one unit more than it writes, so this can exceed the
  // written length + 1.
  return ToSize(total + 1);
}

template <typename Char>
std::optional<std::basic_string<Char>> SubstituteText(const Char* name, const Char* value,
                                                      const Char* templ, bool escape) {
  const uint32_t needed = Substitute<Char>(name, value, templ, nullptr, 0, escape);
  // 0 covers both a missing name or template and a size past 32 bits.
  if (needed == 0) return std::nullopt;
  std::basic_string<Char> text(needed, Char());
  if (Substitute<Char>(name, value, templ, text.data(), needed, escape) == 0) return std::nullopt;
  // Trims at the first NUL, dropping the spare units that escaping counted but left unused.
  text.resize(std::char_traits<Char>::length(text.c_str()));
  return text;
}

template <typename Char>
uint32_t Build(const Char* key, const Char* value, const Char* templ, Char* buffer, uint32_t size,
               bool skip) {
  if (skip) return 0;
  const Char empty[1] = {};
  if (!key) key = empty;
  if (!value) value = empty;
  if (!templ) templ = empty;
  // An empty template with a value still yields a %%EmptyOption block for that value.
  if (*templ && !*value) return 0;
  // The key itself names the placeholder: for key "Res" the template's "<Res>" is replaced by the
  // escaped value.
  const std::optional<std::basic_string<Char>> code = SubstituteText<Char>(key, value, templ, true);
  // The value serves as the block's option text; if substitution fails, the raw template is
  // wrapped instead.
  return Wrap<Char>(key, value, code ? code->c_str() : templ, buffer, size);
}

// The shared routines report a failed allocation as 0, never as an exception.
template <typename Routine>
uint32_t ZeroOnFailure(Routine routine) {
  // A length_error comes from a string grown past its maximum size.
  try {
    return routine();
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
}

}  // namespace

uint32_t WrapFeatureCode(const char* key, const char* option, const char* code, char* buffer,
                         uint32_t size) {
  return ZeroOnFailure([&] { return Wrap(key, option, code, buffer, size); });
}

uint32_t WrapFeatureCode(const char16_t* key, const char16_t* option, const char16_t* code,
                         char16_t* buffer, uint32_t size) {
  return ZeroOnFailure([&] { return Wrap(key, option, code, buffer, size); });
}

uint32_t SubstitutePlaceholder(const char* name, const char* value, const char* templ, char* buffer,
                               uint32_t size, bool escape) {
  return ZeroOnFailure([&] { return Substitute(name, value, templ, buffer, size, escape); });
}

uint32_t SubstitutePlaceholder(const char16_t* name, const char16_t* value, const char16_t* templ,
                               char16_t* buffer, uint32_t size, bool escape) {
  return ZeroOnFailure([&] { return Substitute(name, value, templ, buffer, size, escape); });
}

uint32_t EscapePSString(const char* bytes, size_t count, char* buffer, uint32_t size) {
  // Escape allocates nothing, so it is called without ZeroOnFailure.
  return Escape(bytes, count, buffer, size);
}

uint32_t EscapePSString(const char* bytes, size_t count, char16_t* buffer, uint32_t size) {
  return Escape(bytes, count, buffer, size);
}

uint32_t BuildFeatureCode(const char* key, const char* value, const char* templ, char* buffer,
                          uint32_t size, bool skip) {
  return ZeroOnFailure([&] { return Build(key, value, templ, buffer, size, skip); });
}

uint32_t BuildFeatureCode(const char16_t* key, const char16_t* value, const char16_t* templ,
                          char16_t* buffer, uint32_t size, bool skip) {
  return ZeroOnFailure([&] { return Build(key, value, templ, buffer, size, skip); });
}

std::optional<std::string> SubstituteToString(const char* name, const char* value,
                                              const char* templ, bool escape) {
  try {
    // Only bad_alloc is caught here; a length_error from the string still propagates.
    return SubstituteText(name, value, templ, escape);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::u16string> SubstituteToString(const char16_t* name, const char16_t* value,
                                                 const char16_t* templ, bool escape) {
  try {
    return SubstituteText(name, value, templ, escape);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
