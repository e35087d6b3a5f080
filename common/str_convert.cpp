/*
 * Each StrUtil conversion goes through the ConvertText overload chosen by its character types. The
 * two cross-type overloads convert through the platform code-page functions, and the template
 * makes same-type copies. Each measures its source with SourceText and stores the output plus one
 * NUL through Keep. Convert replaces the held result only when something was produced.
 */
#include "common/str_convert.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

template <typename Char>
std::basic_string_view<Char> SourceText(const Char* source, size_t length) {
  // Length 0 counts the terminating NUL in, so it is converted or copied along with the text.
  return {source, length != 0 ? length : std::char_traits<Char>::length(source) + 1};
}

// `text` followed by one NUL, in a new array; returns the count of `text`.
template <typename Char>
size_t Keep(std::basic_string_view<Char> text, std::unique_ptr<Char[]>& out) {
  // An empty output yields 0, which Convert treats as failure, so the old result is kept.
  if (text.empty()) return 0;
  out = std::make_unique<Char[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), out.get());
  out[text.size()] = Char{};
  return text.size();
}

size_t ConvertText(const char* source, size_t length, bool detectUtf8, uint32_t codePage,
                   std::unique_ptr<char16_t[]>& out) {
  const std::string_view bytes = SourceText(source, length);
  if (detectUtf8 && bytes.starts_with("\xEF\xBB\xBF")) codePage = platform::kCodePageUtf8;
  std::u16string text;
  if (!platform::MultiByteToWide(codePage, bytes, text)) return 0;
  return Keep<char16_t>(text, out);
}

size_t ConvertText(const char16_t* source, size_t length, bool detectUtf8, uint32_t codePage,
                   std::unique_ptr<char[]>& out) {
  const std::u16string_view text = SourceText(source, length);
  if (detectUtf8 && text.find(kByteOrderMark) != std::u16string_view::npos) {
    codePage = platform::kCodePageUtf8;
  }
  std::string bytes;
  if (!platform::WideToMultiByte(codePage, text, bytes)) return 0;
  // The terminator goes after the converted bytes, so a source given without one keeps
  // its last character.
  return Keep<char>(bytes, out);
}

// Chosen only for the same-type pairs, where the exact non-template overloads above do not match;
// the flag and code page are ignored.
template <typename Char>
size_t ConvertText(const Char* source, size_t length, bool, uint32_t,
                   std::unique_ptr<Char[]>& out) {
  return Keep(SourceText(source, length), out);
}

}  // namespace

template <typename To, typename From>
size_t StrUtil<To, From>::Convert(const From* source, size_t length, bool detectUtf8) {
  if (!source) return 0;
  std::unique_ptr<To[]> converted;
  const size_t count = ConvertText(source, length, detectUtf8, codePage, converted);
  if (count != 0) result_ = std::move(converted);
  return count;
}

// These four are the only pairs compiled, matching the header's extern declarations.
template class StrUtil<char16_t, char>;
template class StrUtil<char, char16_t>;
template class StrUtil<char16_t, char16_t>;
template class StrUtil<char, char>;
