/*
 * Implements free-text note settings and two special kinds built on them. CKeyNoteSetting keeps
 * its text cut to the PPD's maximum length and serialises it either as a soup slot or as
 * fixed-size UTF-16LE. For PostScript, OutputCodePage picks the value's code page and FeatureCode
 * converts key, text and template. FlaggedFeatureCode then applies the key's parameter flags
 * before building the block, while job comments go through NoteJobComment. CKeyCustPrintSz
 * replaces the block with a print-size call for numeric text. CKeyHuemasterBiDi stores a leading
 * Latin-1 byte-order mark as letters and restores it on output.
 */
#include "features/key_note_setting.h"

#include <algorithm>

#include "common/little_endian.h"
#include "common/number_text.h"
#include "common/str_format.h"
#include "features/feature_code.h"
#include "features/feature_context.h"
#include "features/job_comments.h"
#include "features/key_flags.h"
#include "features/note_cipher.h"
#include "features/output_text.h"
#include "model/option_util.h"
#include "model/record_layout.h"
#include "model/soup_text.h"
#include "model/text_pair.h"

namespace {

// Size of the compact binary form: one little-endian 32-bit slot index.
constexpr uint32_t kCompactSize = 4;
// U+FEFF, the single unit that the "EFBBBF" letters turn back into in CKeyHuemasterBiDi's feature
// code.
constexpr char16_t kByteOrderMark = 0xFEFF;
// A UTF-8 byte-order mark read as Latin-1 characters, and the letters that stand for it.
constexpr std::u16string_view kLatin1Mark = u"\u00EF\u00BB\u00BF";
constexpr std::u16string_view kMarkLetters = u"EFBBBF";

// Each UTF-16 unit becomes one Char by plain conversion, with no code page involved.
template <typename Char>
std::basic_string<Char> FromAscii(std::u16string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// The bytes enciphered under "Algo_1": the narrow form's converted value, the wide form's
// value in the thread's ANSI code page.
std::string CipherBytes(const std::string& valueOut, const std::u16string&) { return valueOut; }

// A failed conversion gives empty bytes rather than no value.
std::string CipherBytes(const std::u16string&, const std::u16string& value) {
  return OutputText(value, platform::kCodePageThreadAnsi, char()).value_or(std::string());
}

// A PostScript number: an optional sign, digits with at most one point, an optional
// exponent.
bool IsPostScriptNumber(std::u16string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
  size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= u'0' && text[at] <= u'9') {
      ++digits;
    } else if (text[at] == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or point alone, such as "-.", has no digits and is rejected.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
    const size_t exponentStart = at;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    // An exponent marker needs digits: "1e" and "2E+" are rejected.
    if (at == exponentStart) return false;
  }
  // Anything left over rejects the text: "12mm" fails, while "-1.5e+3" passes.
  return at == text.size();
}

}  // namespace

// The value id stays none. The text is stored uncut here, and only SetText cuts it. A negative
// maxLength is clamped to 0, so SetText then keeps nothing and the full binary form is 0 bytes.
CKeyNoteSetting::CKeyNoteSetting(SoupSlotID keyId, std::u16string text, SoupSlotID defaultTextId,
                                 SoupSlotID templateId, SoupSlotID commentTemplateId,
                                 int32_t maxLength)
    : CKeyBaseSetting(keyId, SoupSlotID()),
      text_(std::move(text)),
      textSlot_(),
      defaultTextId_(defaultTextId),
      templateId_(templateId),
      commentTemplateId_(commentTemplateId),
      maxLength_(std::max(maxLength, 0)) {}

// Delegates to the defaulted copy, then overwrites the text slot; the special classes pass a none
// id.
CKeyNoteSetting::CKeyNoteSetting(const CKeyNoteSetting& note, SoupSlotID textSlot)
    : CKeyNoteSetting(note) {
  textSlot_ = textSlot;
}

CKeyNoteSetting::~CKeyNoteSetting() = default;

std::unique_ptr<CKeyNoteSetting> CKeyNoteSetting::Create(CBaseSoup* soup, const uint8_t* record) {
  // IsRecordOf checks the record against the note kind and kNoteRecordSize; otherwise no setting
  // is made.
  if (!IsRecordOf(record, kNoteRecord, PPDParser::kNoteRecordSize)) return nullptr;
  // The default text's slot serves both as defaultTextId and, through its soup string, as the
  // initial text.
  const SoupSlotID defaultText = RecordSlot(record, PPDParser::kNoteDefaultTextOffset);
  return std::make_unique<CKeyNoteSetting>(
      RecordKey(record), std::u16string(SoupText(soup, defaultText)), defaultText,
      RecordSlot(record, PPDParser::kNoteTemplateOffset),
      RecordSlot(record, PPDParser::kNoteCommentTemplateOffset),
      RecordInt16(record, PPDParser::kNoteMaxLengthOffset));
}

std::unique_ptr<CKeySetting> CKeyNoteSetting::Clone() const {
  return std::unique_ptr<CKeySetting>(new CKeyNoteSetting(*this));
}

bool CKeyNoteSetting::IsEqual(const CKeySetting* other) const {
  const auto* note = dynamic_cast<const CKeyNoteSetting*>(other);
  return note && CKeySetting::IsEqual(other) && text_ == note->text_;
}

bool CKeyNoteSetting::operator==(const CKeyNoteSetting* other) const { return IsEqual(other); }

bool CKeyNoteSetting::operator!=(const CKeyNoteSetting* other) const { return !IsEqual(other); }

void CKeyNoteSetting::SetText(std::u16string_view text) {
  // substr clamps: with maxLength 8, "ABCDEFGHIJ" is kept as "ABCDEFGH", and shorter text is kept
  // whole.
  text_ = std::u16string(text.substr(0, static_cast<size_t>(maxLength_)));
}

uint32_t CKeyNoteSetting::GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const {
  if (soup) {
    // The text is interned before the buffer check, so a size query also adds it to the soup.
    const SoupSlotID slot = soup->InternString(text_);
    if (buffer && size >= kCompactSize) {
      // A none slot is stored as -1; SetBinary maps any negative value back to none.
      StoreLE32(buffer, static_cast<uint32_t>(slot.IsNone() ? -1 : slot.Index()));
    }
    // The compact size is returned even when the buffer is too small and nothing was written.
    return kCompactSize;
  }
  // With maxLength 5 the full form is 10 bytes: text "AB" is written as 41 00 42 00 followed by
  // six zero bytes.
  const uint32_t full = static_cast<uint32_t>(maxLength_) * 2;
  if (buffer && size >= full) {
    // Zero-filling first supplies the padding and the NUL that SetBinary stops at; a text of
    // exactly maxLength units has no NUL.
    std::fill(buffer, buffer + full, uint8_t{0});
    const size_t count = std::min(text_.size(), static_cast<size_t>(maxLength_));
    for (size_t i = 0; i < count; ++i) StoreLE16(buffer + 2 * i, text_[i]);
  }
  return full;
}

uint32_t CKeyNoteSetting::SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) {
  uint32_t used = 0;
  if (soup) {
    if (buffer && size >= kCompactSize) {
      const auto slot = static_cast<int32_t>(LoadLE32(buffer));
      textSlot_ = SoupSlotID(slot < 0 ? -1 : slot);
      // A short compact buffer leaves textSlot_ unchanged and reports 0 bytes used.
      used = kCompactSize;
    }
  } else {
    const uint32_t full = static_cast<uint32_t>(maxLength_) * 2;
    if (buffer && size >= full) {
      std::u16string text;
      for (uint32_t i = 0; i < static_cast<uint32_t>(maxLength_); ++i) {
        const char16_t unit = LoadLE16(buffer + 2 * i);
        // The first zero unit ends the text; without one, all maxLength units are read.
        if (unit == 0) break;
        text.push_back(unit);
      }
      text_ = std::move(text);
      used = full;
    }
  }
  // Runs after either form, so even after reading the full form, a text slot set earlier plus a
  // soup holding strings replace the text read.
  if (soup && soup->GetCount() > 0 && !textSlot_.IsNone()) {
    if (const char16_t* stored = soup->GetString(textSlot_)) text_ = stored;
  }
  return used;
}

uint32_t CKeyNoteSetting::GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const {
  if (!soup) return 0;
  return WriteTextPair(SoupText(soup, keyId_), text_, buffer, size);
}

int CKeyNoteSetting::SetFromText(CBaseSoup* soup, KeyOptionForest*, const char16_t*,
                                 const char16_t* value) {
  if (!soup || !value) return 0;
  // SetText cuts the value to maxLength; the keyword and forest are not read.
  SetText(value);
  return 1;
}

const char16_t* CKeyNoteSetting::GetCodeTemplate(FeatureContext* context) const {
  // A none templateId means no template, which FeatureCode passes on as an empty template.
  if (!context || !context->soup || templateId_.IsNone()) return nullptr;
  return context->soup->GetString(templateId_);
}

uint32_t CKeyNoteSetting::GetJobCommentW(FeatureContext* context, char16_t* buffer,
                                         uint32_t size) const {
  if (!context || !context->soup) return 0;
  // The text goes out in OutputCodePage's page, while NoteJobComment converts the key in the
  // context's page.
  return NoteJobComment(context, keyId_, text_, commentTemplateId_, OutputCodePage(context), buffer,
                        size);
}

uint32_t CKeyNoteSetting::GetJobCommentA(FeatureContext* context, char* buffer,
                                         uint32_t size) const {
  if (!context || !context->soup) return 0;
  return NoteJobComment(context, keyId_, text_, commentTemplateId_, OutputCodePage(context), buffer,
                        size);
}

// Expects a context with a soup; every caller checks this first. A version whose leading integer
// is 2 keeps the context's page even when the key carries UTF8.
uint32_t CKeyNoteSetting::OutputCodePage(FeatureContext* context) const {
  CBaseSoup* soup = context->soup;
  const char16_t* version = COptionUtil(soup, context->forest)
                                .GetOptionValue(soup->GetPropertySlot(ZQ_PROP_SPECIALOPTION, true),
                                                soup->GetPropertySlot(ZQ_PROP_UTF8_VERSION, true));
  const std::optional<int64_t> number =
      version ? ParseLeadingInteger(version) : std::optional<int64_t>();
  if (number && *number >= 3 &&
      KeyHasFlag(context, keyId_, ZQ_PROP_UTF8, FlagPlace::kPPXFlagsOrOwn)) {
    return platform::kCodePageUtf8;
  }
  return context->codePage;
}

template <typename Char>
uint32_t CKeyNoteSetting::FlaggedFeatureCode(FeatureContext* context,
                                             const std::basic_string<Char>& key,
                                             const std::u16string& value,
                                             const std::basic_string<Char>& valueOut,
                                             const std::basic_string<Char>* templ, Char* buffer,
                                             uint32_t size) const {
  const auto hasOwnFlag = [&](int32_t property) {
    return KeyHasFlag(context, keyId_, property, FlagPlace::kOwnOnly);
  };
  // Without a template an empty one is passed, so building still runs on an empty template.
  const Char empty[1] = {};
  const Char* templText = templ ? templ->c_str() : empty;

  // Flags are tested in a fixed order: Encrypt wins over AESEncrypt, and both win over the flags
  // that suppress output.
  if (hasOwnFlag(ZQ_PROP_ENCRYPTFLAG)) {
    // Algo_1 enciphers bytes: the narrow form reuses the converted value, while the wide form
    // converts to the thread's ANSI page.
    const std::u16string hex = NoteCipherAlgo1(CipherBytes(valueOut, value));
    if (hex.empty()) return 0;
    const auto hexOut = FromAscii<Char>(hex);
    // The code substituted with the cipher text is then wrapped with key and cipher text; a failed
    // substitution yields 0.
    const auto code = SubstituteToString(key.c_str(), hexOut.c_str(), templText, true);
    if (!code) return 0;
    return WrapFeatureCode(key.c_str(), hexOut.c_str(), code->c_str(), buffer, size);
  }
  if (hasOwnFlag(ZQ_PROP_AESENCRYPTFLAG)) {
    // Algo_2 takes the wide text itself, unconverted.
    const std::u16string hex = NoteCipherAlgo2(value);
    if (hex.empty()) return 0;
    return BuildFeatureCode(key.c_str(), FromAscii<Char>(hex).c_str(), templText, buffer, size,
                            false);
  }
  // These keys carry their value through the secure-print rows of the job comment, so no feature
  // code is emitted for them.
  for (const int32_t secure : {ZQ_PROP_MEMBERFLAG, ZQ_PROP_RESUMEFLAG, ZQ_PROP_TIMETOPRINT}) {
    if (hasOwnFlag(secure)) return 0;
  }
  // NoSetupTxt, searched under *PPXFlags or the key's own parameters, is passed to
  // BuildFeatureCode as its last argument.
  const bool skip = KeyHasFlag(context, keyId_, ZQ_PROP_NOSETUPTXT, FlagPlace::kPPXFlagsOrOwn);
  return BuildFeatureCode(key.c_str(), valueOut.c_str(), templText, buffer, size, skip);
}

template <typename Char>
uint32_t CKeyNoteSetting::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  if (!context || !context->soup) return 0;
  const std::u16string_view key = SoupText(context->soup, keyId_);
  if (key.empty()) return 0;
  const char16_t* templ = GetCodeTemplate(context);

  const uint32_t valuePage = OutputCodePage(context);
  const auto keyOut = OutputTextAs<Char>(key, context->codePage);
  const auto valueOut = OutputTextAs<Char>(text_, valuePage);
  std::optional<std::basic_string<Char>> templOut;
  if (templ) {
    // The template surrounds the value, so it uses the value's page. An existing template that
    // fails to convert gives 0, while a missing one proceeds.
    templOut = OutputTextAs<Char>(templ, valuePage);
    if (!templOut) return 0;
  }
  if (!keyOut || !valueOut) return 0;
  return FlaggedFeatureCode(context, *keyOut, text_, *valueOut, templOut ? &*templOut : nullptr,
                            buffer, size);
}

uint32_t CKeyNoteSetting::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyNoteSetting::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

int CKeyNoteSetting::CompileOptions(const uint8_t* record, OptionList*) const {
  // No options to compile: 1 for any record, 0 for null.
  return record ? 1 : 0;
}

// --- CKeyCustPrintSz

CKeyCustPrintSz::CKeyCustPrintSz(const CKeyNoteSetting& note)
    : CKeyNoteSetting(note, SoupSlotID()) {}

CKeyCustPrintSz::~CKeyCustPrintSz() = default;

std::unique_ptr<CKeyCustPrintSz> CKeyCustPrintSz::Create(CBaseSoup* soup, const uint8_t* record) {
  const std::unique_ptr<CKeyNoteSetting> note = CKeyNoteSetting::Create(soup, record);
  return note ? std::make_unique<CKeyCustPrintSz>(*note) : nullptr;
}

std::unique_ptr<CKeySetting> CKeyCustPrintSz::Clone() const {
  return std::unique_ptr<CKeySetting>(new CKeyCustPrintSz(*this));
}

template <typename Char>
uint32_t CKeyCustPrintSz::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  if (!context || !context->soup) return 0;
  CBaseSoup* soup = context->soup;
  const std::u16string_view key = SoupText(soup, keyId_);
  // The text's interned slot is compared with the slot of the False property; a match, or a none
  // slot, emits nothing.
  const SoupSlotID textSlot = soup->InternString(text_);
  const SoupSlotID falseSlot = soup->GetPropertySlot(ZQ_PROP_FALSE, true);
  if (key.empty() || textSlot.IsNone() || falseSlot.IsNone() || textSlot == falseSlot) return 0;
  // The size goes into the PostScript code as it stands: only a number may.
  if (!IsPostScriptNumber(text_)) return 0;

  // The text appears twice: as the option name on the BeginFeature line and as the first array
  // element, so "210.5" gives "[ 210.5 0 0 1 ]".
  const std::u16string keyText(key);
  const std::unique_ptr<char16_t[]> block = StrFormatAlloc(
      u"%%%%BeginFeature: %s %s\r\n   userdict /KWVQRVsetpageproperties known\r\n"
      u"    {<< /KWVsetPrintSize [ %s 0 0 1 ] >> KWVQRVsetpageproperties} if\r\n"
      u"%%%%EndFeature\r\n",
      keyText.c_str(), text_.c_str(), text_.c_str());
  if (!block) return 0;
  // The whole block, text included, uses the context's page; IsPostScriptNumber has already
  // limited the text to ASCII.
  const auto blockOut = OutputTextAs<Char>(block.get(), context->codePage);
  return blockOut ? CopyOut(*blockOut, buffer, size) : 0;
}

uint32_t CKeyCustPrintSz::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyCustPrintSz::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                          uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

// --- CKeyHuemasterBiDi

CKeyHuemasterBiDi::CKeyHuemasterBiDi(const CKeyNoteSetting& note)
    : CKeyNoteSetting(note, SoupSlotID()) {}

CKeyHuemasterBiDi::~CKeyHuemasterBiDi() = default;

std::unique_ptr<CKeyHuemasterBiDi> CKeyHuemasterBiDi::Create(CBaseSoup* soup,
                                                             const uint8_t* record) {
  const std::unique_ptr<CKeyNoteSetting> note = CKeyNoteSetting::Create(soup, record);
  return note ? std::make_unique<CKeyHuemasterBiDi>(*note) : nullptr;
}

std::unique_ptr<CKeySetting> CKeyHuemasterBiDi::Clone() const {
  return std::unique_ptr<CKeySetting>(new CKeyHuemasterBiDi(*this));
}

int CKeyHuemasterBiDi::SetFromText(CBaseSoup* soup, KeyOptionForest* forest,
                                   const char16_t* keyword, const char16_t* value) {
  if (!value) return CKeyNoteSetting::SetFromText(soup, forest, keyword, value);
  const std::u16string_view text(value);
  // Only a value starting with U+00EF U+00BB U+00BF is rewritten; others pass through unchanged,
  // as does null.
  if (!text.starts_with(kLatin1Mark))
    return CKeyNoteSetting::SetFromText(soup, forest, keyword, value);
  const std::u16string marked =
      std::u16string(kMarkLetters) + std::u16string(text.substr(kLatin1Mark.size()));
  return CKeyNoteSetting::SetFromText(soup, forest, keyword, marked.c_str());
}

std::unique_ptr<char[]> CKeyHuemasterBiDi::ToNarrow(const char16_t* text) const {
  if (!text) return nullptr;
  const std::u16string_view wide(text);
  auto narrow = std::make_unique<char[]>(wide.size() + 1);
  // Masks each unit to its low byte: U+00EF gives 0xEF, and U+4E2D gives 0x2D.
  for (size_t i = 0; i < wide.size(); ++i) narrow[i] = static_cast<char>(wide[i] & 0xFF);
  narrow[wide.size()] = '\0';
  return narrow;
}

template <typename Char>
uint32_t CKeyHuemasterBiDi::FeatureCode(FeatureContext* context, Char* buffer,
                                        uint32_t size) const {
  if (!context || !context->soup) return 0;
  const std::u16string_view key = SoupText(context->soup, keyId_);
  const char16_t* templ = GetCodeTemplate(context);
  // This class needs a template; without one, or with empty text, there is no block.
  if (key.empty() || text_.empty() || !templ) return 0;

  std::u16string keyword(key);
  // Drops the second character: "*~ZQSimulation" becomes "*ZQSimulation".
  if (keyword.size() > 1) keyword.erase(1, 1);
  std::u16string value = text_;
  // "EFBBBFxyz" becomes U+FEFF followed by "xyz".
  if (value.starts_with(kMarkLetters)) value.replace(0, kMarkLetters.size(), 1, kByteOrderMark);

  // Unlike the base class, key, value and template all use the context's page; OutputCodePage is
  // not consulted.
  const uint32_t page = context->codePage;
  const auto keyOut = OutputTextAs<Char>(keyword, page);
  const auto valueOut = OutputTextAs<Char>(value, page);
  const auto templOut = OutputTextAs<Char>(templ, page);
  if (!keyOut || !valueOut || !templOut) return 0;
  // The restored wide value, not text_, also feeds FlaggedFeatureCode's cipher paths.
  return FlaggedFeatureCode(context, *keyOut, value, *valueOut, &*templOut, buffer, size);
}

uint32_t CKeyHuemasterBiDi::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                            uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyHuemasterBiDi::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                            uint32_t size) const {
  return FeatureCode(context, buffer, size);
}
