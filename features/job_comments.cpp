/*
 * Builds the job comment line of a note feature, narrow or UTF-16, from the key text, the note's
 * value and either a fixed secure-print row or the PPD's comment template. JobComment converts key
 * and value to the output character type. It then walks kSecurePrintRows in order and formats the
 * first row whose flag the key carries with the key text. Without a match it converts the comment
 * template from the soup instead. SubstitutePlaceholder then fills the chosen template with key
 * and value into the caller's buffer.
 */
#include "features/job_comments.h"

#include <optional>
#include <string>

#include "common/str_format.h"
#include "features/feature_code.h"
#include "features/feature_context.h"
#include "features/key_flags.h"
#include "features/output_text.h"
#include "model/property_table.h"
#include "model/soup_text.h"

namespace {

struct SecurePrintRow {
  int32_t flag;      // property identifier of the key parameter
  const char* line;  // formatted once with the key text
  // When true, an empty note value makes JobComment return 0 instead of emitting this row's line.
  bool needsValue;
};

// Tested in this order; the first parameter the key carries decides.
constexpr SecurePrintRow kSecurePrintRows[] = {
    {ZQ_PROP_SECPRINTFLAG, "%%%% @@DEV=SECUREPRINT", true},
    {ZQ_PROP_MEMBERFLAG, "%%%%DeptPassword: <%s>", false},
    {ZQ_PROP_RESUMEFLAG, "%%%%PersPassword: <%s>", false},
    {ZQ_PROP_TIMETOPRINT, "%%%%QRVPrintTime: <%s>", false},
};

// The owner key: its value is converted as UTF-8 whatever code page the caller passes.
constexpr std::u16string_view kOwnerKey = u"*ZQFor";

// The key is the format's one %s argument, and each doubled %%%% collapses to %%. For example, the
// MemberFlag row with key "*K" gives "%%DeptPassword: <*K>". Nullopt when StrFormatAlloc yields
// null.
std::optional<std::string> FormatLine(const char* line, const std::string& key) {
  const std::unique_ptr<char[]> text = StrFormatAlloc(line, key.c_str());
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// The row strings are ASCII, so widening each byte to one char16_t gives the same format in
// UTF-16.
std::optional<std::u16string> FormatLine(const char* line, const std::u16string& key) {
  const std::string format(line);
  const std::u16string wideFormat(format.begin(), format.end());
  const std::unique_ptr<char16_t[]> text = StrFormatAlloc(wideFormat.c_str(), key.c_str());
  if (!text) return std::nullopt;
  return std::u16string(text.get());
}

template <typename Char>
uint32_t JobComment(FeatureContext* context, SoupSlotID keyId, std::u16string_view value,
                    SoupSlotID commentTemplateId, uint32_t valueCodePage, Char* buffer,
                    uint32_t size) {
  if (!context || !context->soup) return 0;
  const std::u16string_view keyText = SoupText(context->soup, keyId);
  if (keyText.empty()) return 0;
  if (value.find_first_of(u"\r\n") != std::u16string_view::npos) return 0;

  // Only the value's page switches; the key text always uses the context's code page.
  const uint32_t page = keyText == kOwnerKey ? platform::kCodePageUtf8 : valueCodePage;
  const auto key = OutputTextAs<Char>(keyText, context->codePage);
  const auto valueOut = OutputTextAs<Char>(value, page);
  // Either conversion failing means no line at all.
  if (!key || !valueOut) return 0;

  std::optional<std::basic_string<Char>> templ;
  bool needsValue = false;
  bool matched = false;
  // The first matching row wins, so a key carrying both the SecPrint and Member flags emits only
  // the SECUREPRINT line. kOwnOnly means *PPXFlags is not consulted here.
  for (const SecurePrintRow& row : kSecurePrintRows) {
    if (!KeyHasFlag(context, keyId, row.flag, FlagPlace::kOwnOnly)) continue;
    templ = FormatLine(row.line, *key);
    needsValue = row.needsValue;
    matched = true;
    break;
  }
  // Without a row, the PPD template, if any, is converted with the value's page; a none id or a
  // missing string leaves templ empty.
  if (!matched) {
    const char16_t* comment =
        commentTemplateId.IsNone() ? nullptr : context->soup->GetString(commentTemplateId);
    if (comment) templ = OutputTextAs<Char>(comment, page);
  }
  // templ is empty when formatting or conversion failed or no template exists; then, or for
  // SecPrint with an empty value, nothing is written.
  if (!templ || (value.empty() && needsValue)) return 0;
  // The result of SubstitutePlaceholder, a size or 0, is returned unchanged to both overloads.
  return SubstitutePlaceholder(key->c_str(), valueOut->c_str(), templ->c_str(), buffer, size,
                               false);
}

}  // namespace

// Both overloads only choose the character type with which JobComment is instantiated.
uint32_t NoteJobComment(FeatureContext* context, SoupSlotID keyId, std::u16string_view value,
                        SoupSlotID commentTemplateId, uint32_t valueCodePage, char* buffer,
                        uint32_t size) {
  return JobComment(context, keyId, value, commentTemplateId, valueCodePage, buffer, size);
}

uint32_t NoteJobComment(FeatureContext* context, SoupSlotID keyId, std::u16string_view value,
                        SoupSlotID commentTemplateId, uint32_t valueCodePage, char16_t* buffer,
                        uint32_t size) {
  return JobComment(context, keyId, value, commentTemplateId, valueCodePage, buffer, size);
}
