// The shared routines that produce PostScript feature code: the feature block around a
// piece of code, the substitution of a value for a "<name>" placeholder in a template, the
// escaping of bytes for a PostScript string literal, and the chain of the last two.
//
// Each comes in a narrow form (bytes in the output code page) and a wide form (UTF-16
// units) that behave alike. Sizes count characters of the form, terminating NUL included;
// a null buffer asks for the size needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The block
//   "%%BeginFeature: " key " " option CR LF "  " code CR LF "%%EndFeature" CR LF
// with "%%EmptyOption" as the code line when `code` is null or empty. Returns its length + 1.
// Without a buffer, or with one smaller than the estimate len(key) + len(option) +
// len(code) + 62, writes nothing and returns the estimate. 0 for a missing or empty key, a
// missing option, or a key or option that holds a line break (it would end the comment line
// and turn the rest of the value into PostScript).
uint32_t WrapFeatureCode(const char* key, const char* option, const char* code, char* buffer,
                         uint32_t size);
uint32_t WrapFeatureCode(const char16_t* key, const char16_t* option, const char16_t* code,
                         char16_t* buffer, uint32_t size);

// `templ` with every "<name>" replaced by `value` (null counts as empty). With `escape` the
// value goes in as the contents of a PostScript string: converted to narrow text in the
// thread's ANSI code page, or UTF-8 when it holds U+FEFF (the wide form), and passed through
// EscapePSString. A "<" that does
// not open the placeholder makes the search skip the character after it, so the second "<"
// of "<<" never opens one. Returns the size needed (each escaped occurrence counted with
// one unit to spare), the same with a buffer; 0 for a missing name or template, or when the
// buffer turns out too small.
uint32_t SubstitutePlaceholder(const char* name, const char* value, const char* templ, char* buffer,
                               uint32_t size, bool escape);
uint32_t SubstitutePlaceholder(const char16_t* name, const char16_t* value, const char16_t* templ,
                               char16_t* buffer, uint32_t size, bool escape);

// Copies the bytes 0x20 to 0x7E except "(", ")" and "\"; every other byte becomes "\" and
// three octal digits. Without a buffer: the size needed (1 per kept byte, 4 per escaped
// one, plus 1). With one: stops before a character or escape that would not fit; when all
// input went in and room is left, writes the NUL and returns the characters written
// including it, else returns `size`. The wide form writes the same characters as units.
uint32_t EscapePSString(const char* bytes, size_t count, char* buffer, uint32_t size);
uint32_t EscapePSString(const char* bytes, size_t count, char16_t* buffer, uint32_t size);

// The feature block of `key` valued `value`, its code being `templ` with the value
// substituted, escaped, for "<key>". 0 with `skip` set, and 0 when the template is non-empty
// and the value empty (nothing to emit). Null texts count as empty, so no template and no
// value give the "%%EmptyOption" block.
uint32_t BuildFeatureCode(const char* key, const char* value, const char* templ, char* buffer,
                          uint32_t size, bool skip);
uint32_t BuildFeatureCode(const char16_t* key, const char16_t* value, const char16_t* templ,
                          char16_t* buffer, uint32_t size, bool skip);

// SubstitutePlaceholder into a new string (size query, then the call); none when it fails.
std::optional<std::string> SubstituteToString(const char* name, const char* value,
                                              const char* templ, bool escape);
std::optional<std::u16string> SubstituteToString(const char16_t* name, const char16_t* value,
                                                 const char16_t* templ, bool escape);

// Copies `text` and its NUL into `buffer` when it holds them: the size, text.size() + 1.
// Without a buffer the size alone; with a smaller one 0, nothing written.
template <typename Char>
uint32_t CopyOut(const std::basic_string<Char>& text, Char* buffer, uint32_t size) {
  if (text.size() >= UINT32_MAX) return 0;
  const auto needed = static_cast<uint32_t>(text.size() + 1);
  if (!buffer) return needed;
  if (size < needed) return 0;
  std::char_traits<Char>::copy(buffer, text.c_str(), needed);
  return needed;
}
