// User-authentication values ("*ZQUserAuthPwd", "*ZQUserAuthName"). The setting keeps the
// value enciphered in every stored form (RC4 under the password pass phrase, four
// hexadecimal digits per character, terminator included) and hands it out in clear only
// through its text pair. It never writes the value into PostScript.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/key_note_setting.h"

// The enciphered form of `clear`: 4 * (length + 1) upper-case hexadecimal digits. None when
// the cipher service has no key.
std::optional<std::u16string> EncipherPassword(std::u16string_view clear);
// The clear value of an enciphered form, up to its first NUL. None for a text that is not
// whole groups of four hexadecimal digits or that the cipher service cannot decipher.
std::optional<std::u16string> DecipherPassword(std::u16string_view enciphered);

class CKeyPasswordStr : public CKeyNoteSetting {
 public:
  // `note` with its default text enciphered and room for four digits per character.
  explicit CKeyPasswordStr(const CKeyNoteSetting& note);
  ~CKeyPasswordStr() override;
  // From a note record; null for another or no record.
  static std::unique_ptr<CKeyPasswordStr> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  // Key keyword and the clear value; empty when the stored text is empty or does not
  // decipher. 0 without soup or key text.
  uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const override;
  // Stores `value` enciphered (cut to the maximum length). An empty value, or one that
  // cannot be enciphered, empties the stored text. 0 without a soup, nothing changed.
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  // Never any PostScript: 0.
  uint32_t GetJobCommentW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetJobCommentA(FeatureContext* context, char* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;

 private:
  CKeyPasswordStr(const CKeyPasswordStr&) = default;
};
