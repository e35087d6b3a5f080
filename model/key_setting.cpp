/*
 * Base behaviour shared by all feature settings: equality by class and slots, a 4-byte binary form
 * holding the value id, and the text pair form. Binary and text setters change only the value id,
 * never the key id.
 */
#include "model/key_setting.h"

#include <string>
#include <typeinfo>

#include "common/little_endian.h"
#include "model/base_soup.h"
#include "model/forests.h"
#include "model/soup_text.h"
#include "model/text_pair.h"

namespace {

// The binary form is a single 32-bit value id.
constexpr uint32_t kBinarySize = 4;

}  // namespace

CKeySetting::CKeySetting(SoupSlotID keyId, SoupSlotID valueId) : keyId_(keyId), valueId_(valueId) {}

CKeySetting::~CKeySetting() = default;

bool CKeySetting::operator==(const CKeySetting* other) const { return IsEqual(other); }

bool CKeySetting::operator!=(const CKeySetting* other) const { return !(*this == other); }

bool CKeySetting::IsEqual(const CKeySetting* other) const {
  // typeid compares dynamic classes, so two different subclasses with equal ids are still unequal.
  return other && typeid(*this) == typeid(*other) && keyId_ == other->keyId_ &&
         valueId_ == other->valueId_;
}

uint32_t CKeySetting::GetBinary(CBaseSoup*, uint8_t* buffer, uint32_t size) const {
  if (buffer && size >= kBinarySize) {
    // Index() is called only on a real slot; a missing value is written as -1.
    const int32_t value = valueId_.IsNone() ? -1 : valueId_.Index();
    StoreLE32(buffer, static_cast<uint32_t>(value));
  }
  // Returns 4 even when nothing was written, which is how a null buffer learns the size it needs.
  return kBinarySize;
}

uint32_t CKeySetting::SetBinary(CBaseSoup*, const uint8_t* buffer, uint32_t size) {
  if (!buffer || size < kBinarySize) return 0;
  valueId_ = SoupSlotID(static_cast<int32_t>(LoadLE32(buffer)));
  return kBinarySize;
}

uint32_t CKeySetting::GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const {
  return WriteTextPair(SoupText(soup, keyId_), SoupText(soup, valueId_), buffer, size);
}

int CKeySetting::SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t*,
                             const char16_t* value) {
  if (!soup || !forest || !value) return 0;
  // Forest children are looked up by slot, so the name has to become a slot before it can be
  // checked.
  const SoupSlotID option = soup->InternString(value);
  // A missing slot, or an option the forest does not list under keyId_, leaves valueId_ as it was.
  if (option.IsNone() || !forest->FindChild(keyId_, option)) return 0;
  valueId_ = option;
  return 1;
}

void CKeySetting::ReservedHook() {}
