/*
 * Default answers of CKeyBaseSetting's output slots. Every feature-code, job-comment and page-code
 * query returns 0, meaning nothing to write, and the code template is null. CompileValueList
 * reports 1 without appending any id.
 */
#include "features/key_base_setting.h"

#include "common/str_convert.h"

CKeyBaseSetting::CKeyBaseSetting(SoupSlotID keyId, SoupSlotID valueId)
    : CKeySetting(keyId, valueId) {}

CKeyBaseSetting::~CKeyBaseSetting() = default;

std::unique_ptr<char[]> CKeyBaseSetting::ToNarrow(const char16_t* text) const {
  if (!text) return nullptr;
  StrUtil<char, char16_t> narrow(platform::kCodePageThreadAnsi);
  // A conversion that reports 0 is treated as failure, so the caller gets null rather than an
  // empty string.
  if (narrow.Convert(text) == 0) return nullptr;
  return narrow.TakeResult();
}

const char16_t* CKeyBaseSetting::GetCodeTemplate(FeatureContext*) const { return nullptr; }

uint32_t CKeyBaseSetting::GetJobCommentW(FeatureContext*, char16_t*, uint32_t) const { return 0; }

uint32_t CKeyBaseSetting::GetJobCommentA(FeatureContext*, char*, uint32_t) const { return 0; }

uint32_t CKeyBaseSetting::GetFeatureCodeW(FeatureContext*, char16_t*, uint32_t) const { return 0; }

uint32_t CKeyBaseSetting::GetFeatureCodeA(FeatureContext*, char*, uint32_t) const { return 0; }

uint32_t CKeyBaseSetting::GetReservedCode() const { return 0; }

uint32_t CKeyBaseSetting::GetPageCodeW(FeatureContext*, char16_t*, uint32_t, int32_t) const {
  return 0;
}

int CKeyBaseSetting::CompileValueList(const uint8_t*, SlotList*) const { return 1; }
