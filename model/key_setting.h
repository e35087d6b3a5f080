// The root of every feature setting: names its feature by the soup slot of the feature
// keyword (key id) and, for option-valued features, the chosen option by its slot (value
// id). Containers and the server see settings only through this interface.
//
// Sizes are in bytes for binary forms and in UTF-16 units for wide text, terminators
// included. Every operation that fills a buffer can be called with a null buffer to learn
// the size it needs; a buffer that is too small is never written past its size.
#pragma once

#include <cstdint>
#include <memory>

#include "model/forests_fwd.h"
#include "model/soup_slot_id.h"

class CBaseSoup;

class CKeySetting {
 public:
  CKeySetting(SoupSlotID keyId, SoupSlotID valueId);

  virtual std::unique_ptr<CKeySetting> Clone() const = 0;
  virtual ~CKeySetting();
  // IsEqual(other).
  virtual bool operator==(const CKeySetting* other) const;
  virtual bool operator!=(const CKeySetting* other) const;
  // True only for a setting of exactly the same class with the same key id and value id.
  virtual bool IsEqual(const CKeySetting* other) const;
  // The value id as a little-endian signed 32-bit integer (any negative id as -1), written
  // when the buffer holds 4 bytes. Returns 4.
  virtual uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const;
  // Takes the value id from 4 bytes without checking it against any forest: 4, or 0 for a
  // null or shorter buffer.
  virtual uint32_t SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size);
  // The text pair: key text, NUL, value text, NUL, NUL (a list of one name/value pair). An
  // absent value text is empty. Returns the size needed; 0 without a soup or key text.
  virtual uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const;
  // Sets the value to the option named `value` when the forest lists that option for the key:
  // 1, or 0 with the value unchanged. The name is interned even when refused. `keyword` is
  // for classes whose keyword selects a part of the value.
  virtual int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                          const char16_t* value);
  virtual void ReservedHook();

  SoupSlotID KeyId() const { return keyId_; }
  SoupSlotID ValueId() const { return valueId_; }

 protected:
  CKeySetting(const CKeySetting&) = default;
  CKeySetting& operator=(const CKeySetting&) = default;

  SoupSlotID keyId_;
  SoupSlotID valueId_;  // -1 in classes that keep their value in fields of their own
};
