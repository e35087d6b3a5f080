/*
 * Keeps user-authentication values enciphered through the password cipher service. The constructor
 * and SetFromText store only the hexadecimal form, and GetText deciphers it only to build the text
 * pair. Every job-comment and feature-code call returns 0. Clear copies live in ClearText, which
 * wipes them when it is destroyed. Create first builds a plain note setting from the record and
 * then converts it.
 */
#include "features/password_str.h"

#include <algorithm>
#include <cstdint>

#include "model/soup_text.h"
#include "model/text_pair.h"
#include "security/crypto.h"
#include "security/secure_wipe.h"

namespace {

constexpr size_t kDigitsPerUnit = 4;  // one UTF-16 unit is two bytes, two digits each

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The enciphered default text, with room for four digits per character of the record.
std::u16string EncipheredOrEmpty(std::u16string_view clear) {
  // An empty default stays empty instead of enciphering only the terminator; a cipher failure also
  // gives empty.
  if (clear.empty()) return {};
  return EncipherPassword(clear).value_or(std::u16string());
}

int32_t DigitsFor(int32_t maxCharacters) {
  // The clamp keeps the product within int32: 100 characters give 400 digits, and a negative count
  // gives 0.
  constexpr int32_t kMost = INT32_MAX / static_cast<int32_t>(kDigitsPerUnit);
  return std::clamp(maxCharacters, 0, kMost) * static_cast<int32_t>(kDigitsPerUnit);
}

// A clear value in memory that is wiped when it goes.
class ClearText {
 public:
  explicit ClearText(std::u16string text) : text_(std::move(text)) {}
  ~ClearText() { SecureWipe(text_.data(), text_.size() * sizeof(char16_t)); }
  ClearText(const ClearText&) = delete;
  ClearText& operator=(const ClearText&) = delete;
  const std::u16string& get() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace

std::optional<std::u16string> EncipherPassword(std::u16string_view clear) {
  // c_str includes the terminator, so it is enciphered too, and the clear copy is wiped after use.
  ClearText terminated{std::u16string(clear)};
  const std::unique_ptr<char16_t[]> hex = Crypto::ForPasswords().Encrypt(terminated.get().c_str());
  if (!hex) return std::nullopt;
  return std::u16string(hex.get());
}

std::optional<std::u16string> DecipherPassword(std::u16string_view enciphered) {
  // Malformed input is refused before the cipher runs: "ABC" (3 digits) and "12G4" both give none.
  if (enciphered.empty() || enciphered.size() % kDigitsPerUnit != 0 ||
      !std::all_of(enciphered.begin(), enciphered.end(), IsHexDigit)) {
    return std::nullopt;
  }
  const std::u16string hex(enciphered);
  const std::unique_ptr<char16_t[]> units = Crypto::ForPasswords().Decrypt(hex.c_str());
  if (!units) return std::nullopt;
  // Four digits make one UTF-16 unit: 12 digits give 3 units, and the clear text stops at the
  // first NUL among them.
  const size_t count = enciphered.size() / kDigitsPerUnit;
  std::u16string clear(units.get(), std::find(units.get(), units.get() + count, u'\0'));
  SecureWipe(units.get(), count * sizeof(char16_t));
  return clear;
}

// MaxLength counts characters; DigitsFor turns it into the digit count the enciphered text needs.
CKeyPasswordStr::CKeyPasswordStr(const CKeyNoteSetting& note)
    : CKeyNoteSetting(note.KeyId(), EncipheredOrEmpty(note.Text()), note.DefaultTextId(),
                      note.TemplateId(), note.CommentTemplateId(), DigitsFor(note.MaxLength())) {}

CKeyPasswordStr::~CKeyPasswordStr() = default;

std::unique_ptr<CKeyPasswordStr> CKeyPasswordStr::Create(CBaseSoup* soup, const uint8_t* record) {
  const std::unique_ptr<CKeyNoteSetting> note = CKeyNoteSetting::Create(soup, record);
  if (!note) return nullptr;
  return std::make_unique<CKeyPasswordStr>(*note);
}

std::unique_ptr<CKeySetting> CKeyPasswordStr::Clone() const {
  return std::unique_ptr<CKeySetting>(new CKeyPasswordStr(*this));
}

uint32_t CKeyPasswordStr::GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const {
  if (!soup) return 0;
  const ClearText clear{text_.empty() ? std::u16string()
                                      : DecipherPassword(text_).value_or(std::u16string())};
  return WriteTextPair(SoupText(soup, KeyId()), clear.get(), buffer, size);
}

int CKeyPasswordStr::SetFromText(CBaseSoup* soup, KeyOptionForest*, const char16_t*,
                                 const char16_t* value) {
  // Enciphering runs before the soup check, but without a soup nothing is stored and 0 is
  // returned.
  const std::optional<std::u16string> enciphered =
      value && *value ? EncipherPassword(value) : std::nullopt;
  if (!soup) return 0;
  SetText(enciphered ? std::u16string_view(*enciphered) : std::u16string_view());
  return 1;
}

// All four PostScript outputs return 0, so the value never reaches job comments or feature code.
uint32_t CKeyPasswordStr::GetJobCommentW(FeatureContext*, char16_t*, uint32_t) const { return 0; }

uint32_t CKeyPasswordStr::GetJobCommentA(FeatureContext*, char*, uint32_t) const { return 0; }

uint32_t CKeyPasswordStr::GetFeatureCodeW(FeatureContext*, char16_t*, uint32_t) const { return 0; }

uint32_t CKeyPasswordStr::GetFeatureCodeA(FeatureContext*, char*, uint32_t) const { return 0; }
