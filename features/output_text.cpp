/*
 * Prepares a setting's wide text for output: the narrow form goes through the code-page converter,
 * the wide form is copied unchanged.
 */
#include "features/output_text.h"

#include "common/str_convert.h"

std::optional<std::string> OutputText(std::u16string_view text, uint32_t codePage, char) {
  StrUtil<char, char16_t> narrow(codePage);
  // The copy gives Convert a NUL-terminated string, which a view need not have.
  const std::u16string terminated(text);
  if (narrow.Convert(terminated.c_str(), 0, true) == 0) return std::nullopt;
  return std::string(narrow.result());
}

std::optional<std::u16string> OutputText(std::u16string_view text, uint32_t, char16_t) {
  return std::u16string(text);
}
