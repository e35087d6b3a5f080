/*
 * Implements the base behaviour of a key setting: a key slot and a value slot in the soup.
 * Settings compare equal only with the same dynamic type and slots. The value is stored as a
 * 4-byte little-endian index and shown as a NUL-separated key/value pair.
 */
#include "features/key_setting.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "settings/base_soup.h"
#include "settings/forests.h"
#include "settings/little_endian.h"

namespace {

constexpr uint32_t kBinarySize = 4;

std::u16string_view SoupText(const CBaseSoup& soup, SoupSlotID slot) {
  const char16_t* text = soup.GetString(slot);
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

CKeySetting::CKeySetting(SoupSlotID keyId, SoupSlotID valueId) : keyId_(keyId), valueId_(valueId) {}

CKeySetting::~CKeySetting() = default;

bool CKeySetting::operator==(const CKeySetting* other) const { return IsEqual(other); }

bool CKeySetting::operator!=(const CKeySetting* other) const { return !(*this == other); }

bool CKeySetting::IsEqual(const CKeySetting* other) const {
  return other && typeid(*this) == typeid(*other) && keyId_ == other->keyId_ &&
         valueId_ == other->valueId_;
}

uint32_t CKeySetting::GetBinary(CBaseSoup*, uint8_t* buffer, uint32_t size) const {
  if (buffer && size >= kBinarySize) {
    // A none value is written as -1 so that it survives a round trip through SetBinary.
    const int32_t value = valueId_.IsNone() ? -1 : valueId_.Index();
    StoreLE32(buffer, static_cast<uint32_t>(value));
  }
  // The size is returned even when nothing is written, so the call doubles as a size query.
  return kBinarySize;
}

uint32_t CKeySetting::SetBinary(CBaseSoup*, const uint8_t* buffer, uint32_t size) {
  if (!buffer || size < kBinarySize) return 0;
  valueId_ = SoupSlotID(static_cast<int32_t>(LoadLE32(buffer)));
  return kBinarySize;
}

uint32_t CKeySetting::GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const {
  if (!soup) return 0;
  const std::u16string_view key = SoupText(*soup, keyId_);
  const std::u16string_view value = SoupText(*soup, valueId_);
  if (key.empty()) return 0;
  // Room for the key, a NUL, the value, a NUL and a final NUL. For key "Duplex" and value "None"
  // that is 6 + 4 + 3 = 13 units, returned even when the buffer is too small.
  const size_t needed = key.size() + value.size() + 3;
  if (buffer && size >= needed) {
    char16_t* at = std::copy(key.begin(), key.end(), buffer);
    *at++ = 0;
    at = std::copy(value.begin(), value.end(), at);
    *at++ = 0;
    *at = 0;
  }
  return static_cast<uint32_t>(needed);
}

int CKeySetting::SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t*,
                             const char16_t* value) {
  if (!soup || !forest || !value) return 0;
  const SoupSlotID option = soup->InternString(value);
  // The value is accepted only when the forest lists it as a child of this key. Otherwise the old
  // value stays.
  if (option.IsNone() || !forest->FindChild(keyId_, option)) return 0;
  valueId_ = option;
  return 1;
}

void CKeySetting::ReservedHook() {}
