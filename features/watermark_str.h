// The watermark feature "*ZQ_WatermarkStr": its value is a watermark description. Once the
// print path prepares it, the setting supplies the PostScript resource that defines
// /QRVWaterMark as its feature code and the call of that procedure as page code, on every
// page or on the first only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/key_note_setting.h"
#include "features/watermark_resource.h"

class CKeyWatermarkStr : public CKeyNoteSetting {
 public:
  explicit CKeyWatermarkStr(const CKeyNoteSetting& note);
  ~CKeyWatermarkStr() override;
  // From a note record; null for another or no record.
  static std::unique_ptr<CKeyWatermarkStr> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  // The resource, converted in the narrow form with the thread's ANSI code page. 0 before
  // PrepareResource has succeeded.
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;
  // "userdict /QRVWaterMark get exec" CR LF: 34, written when the buffer holds more than 33
  // units. 0 without a resource, and for pages after the first with firstPageOnly.
  uint32_t GetPageCodeW(FeatureContext* context, char16_t* buffer, uint32_t size,
                        int32_t pageNumber) const override;

  // 22: builds the resource from the description, once: a second call keeps the first
  // resource and answers true. False when the description does not parse.
  virtual bool PrepareResource(bool quarterTurn, uint16_t languageId, const char16_t* languageCode,
                               bool firstPageOnly, const WatermarkFontPair* fontPairs,
                               size_t pairCount);

  const std::optional<std::u16string>& Resource() const { return resource_; }
  bool FirstPageOnly() const { return firstPageOnly_ != 0; }

 private:
  CKeyWatermarkStr(const CKeyWatermarkStr&) = default;

  std::optional<std::u16string> resource_;
  int32_t firstPageOnly_ = 0;
};
