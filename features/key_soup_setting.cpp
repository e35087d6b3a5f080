/*
 * Builds the setting of a string-soup entry from a kind-4 record and moves a whole soup in and out
 * of a fixed-size area. Create takes the key and the reserved size from the record. GetBinary and
 * SetBinary size that area from the reserved size, and the constructor floors it at 0. The text
 * and option operations do no work.
 */
#include "features/key_soup_setting.h"

#include <algorithm>

#include "model/base_soup.h"
#include "model/record_layout.h"

namespace {}  // namespace

// A negative reserved size becomes 0, so AreaSize is then 0 bytes. From a 16-bit record field the
// area is at most 32767 * 2 bytes.
CKeySoupSetting::CKeySoupSetting(SoupSlotID keyId, int32_t reservedSize)
    : CKeyBaseSetting(keyId, SoupSlotID()), reservedSize_(std::max(reservedSize, 0)) {}

CKeySoupSetting::~CKeySoupSetting() = default;

std::unique_ptr<CKeySoupSetting> CKeySoupSetting::Create(const uint8_t* record) {
  if (!IsRecordOf(record, kSoupRecord, PPDParser::kSoupRecordSize)) return nullptr;
  return std::make_unique<CKeySoupSetting>(RecordKey(record),
                                           RecordInt16(record, PPDParser::kSoupSizeOffset));
}

std::unique_ptr<CKeySetting> CKeySoupSetting::Clone() const {
  return std::make_unique<CKeySoupSetting>(*this);
}

bool CKeySoupSetting::IsEqual(const CKeySetting* other) const {
  return dynamic_cast<const CKeySoupSetting*>(other) && CKeySetting::IsEqual(other);
}

bool CKeySoupSetting::operator==(const CKeySoupSetting* other) const { return IsEqual(other); }

bool CKeySoupSetting::operator!=(const CKeySoupSetting* other) const { return !IsEqual(other); }

uint32_t CKeySoupSetting::GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const {
  // A null or too-small buffer writes nothing and still returns the area size, so a caller can ask
  // for the size first and call again with room.
  if (buffer && size >= AreaSize()) {
    std::fill(buffer, buffer + size, uint8_t{0});
    if (soup) soup->Save(buffer, AreaSize());
  }
  return AreaSize();
}

uint32_t CKeySoupSetting::SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) {
  if (buffer && size >= AreaSize() && soup) soup->Load(buffer, AreaSize());
  return AreaSize();
}

uint32_t CKeySoupSetting::GetText(CBaseSoup*, char16_t*, uint32_t) const { return 0; }

int CKeySoupSetting::SetFromText(CBaseSoup*, KeyOptionForest*, const char16_t*, const char16_t*) {
  return 0;
}

int CKeySoupSetting::CompileOptions(const uint8_t* record, OptionList*) const {
  // Any record counts as compiled, and no option is added.
  return record ? 1 : 0;
}
