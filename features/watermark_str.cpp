/*
 * Holds a watermark description as a note setting. Once PrepareResource succeeds, it serves the
 * cached PostScript resource as feature code and a call of /QRVWaterMark as page code; until then
 * every output answers 0. The resource is built only once, and its narrow form is converted again
 * from the wide text on each GetFeatureCodeA call.
 */
#include "features/watermark_str.h"

#include <string_view>

#include "features/feature_code.h"
#include "features/output_text.h"
#include "platform/codepage.h"

namespace {

constexpr std::u16string_view kPageCode = u"userdict /QRVWaterMark get exec\r\n";

}  // namespace

CKeyWatermarkStr::CKeyWatermarkStr(const CKeyNoteSetting& note)
    : CKeyNoteSetting(note, SoupSlotID()) {}

CKeyWatermarkStr::~CKeyWatermarkStr() = default;

std::unique_ptr<CKeyWatermarkStr> CKeyWatermarkStr::Create(CBaseSoup* soup, const uint8_t* record) {
  const std::unique_ptr<CKeyNoteSetting> note = CKeyNoteSetting::Create(soup, record);
  if (!note) return nullptr;
  return std::make_unique<CKeyWatermarkStr>(*note);
}

std::unique_ptr<CKeySetting> CKeyWatermarkStr::Clone() const {
  // make_unique cannot reach the private copy constructor, so the copy is made with new inside the
  // class.
  return std::unique_ptr<CKeySetting>(new CKeyWatermarkStr(*this));
}

bool CKeyWatermarkStr::PrepareResource(bool quarterTurn, uint16_t languageId,
                                       const char16_t* languageCode, bool firstPageOnly,
                                       const WatermarkFontPair* fontPairs, size_t pairCount) {
  // A resource already built is kept, so later calls with another language, orientation or
  // firstPageOnly change nothing.
  if (resource_) return true;
  const std::optional<ParsedWatermark> watermark = ParseWatermark(text_);
  if (!watermark) return false;
  const WatermarkJob job{quarterTurn, languageId, languageCode, fontPairs, pairCount};
  std::optional<std::u16string> resource = BuildWatermarkResource(*watermark, job);
  if (!resource) return false;
  resource_ = std::move(resource);
  // Stored only on success, so a failed call leaves the page-code rule as it was.
  firstPageOnly_ = firstPageOnly ? 1 : 0;
  return true;
}

uint32_t CKeyWatermarkStr::GetFeatureCodeW(FeatureContext*, char16_t* buffer, uint32_t size) const {
  if (!resource_) return 0;
  return CopyOut(*resource_, buffer, size);
}

uint32_t CKeyWatermarkStr::GetFeatureCodeA(FeatureContext*, char* buffer, uint32_t size) const {
  if (!resource_) return 0;
  const std::optional<std::string> narrow =
      OutputText(*resource_, platform::kCodePageThreadAnsi, char());
  // When the conversion yields nothing, the answer is 0.
  return narrow ? CopyOut(*narrow, buffer, size) : 0;
}

uint32_t CKeyWatermarkStr::GetPageCodeW(FeatureContext*, char16_t* buffer, uint32_t size,
                                        int32_t pageNumber) const {
  if (!resource_ || (firstPageOnly_ && pageNumber != 1)) return 0;
  // The count includes the terminating NUL: 33 units of text plus 1 gives 34. It is returned even
  // when the buffer is null or too small, so callers can size their buffer from it.
  const auto needed = static_cast<uint32_t>(kPageCode.size() + 1);
  if (buffer && size > kPageCode.size()) {
    // copy returns the number of units written, 33, so the NUL lands right after the text.
    buffer[kPageCode.copy(buffer, kPageCode.size())] = 0;
  }
  return needed;
}
