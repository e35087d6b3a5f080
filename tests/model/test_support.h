// Helpers for tests of the settings model: small concrete settings with the root's
// behaviour and nothing of their own, and readable slots in failure messages.
#pragma once

#include <memory>
#include <ostream>

#include "model/key_setting.h"

class FakeSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<FakeSetting>(*this);
  }
  void SetValueId(SoupSlotID value) { valueId_ = value; }
};

// Another class with the same fields, to tell classes apart.
class OtherFakeSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<OtherFakeSetting>(*this);
  }
};

inline SoupSlotID Slot(int32_t index) { return SoupSlotID(index); }

inline void PrintTo(SoupSlotID slot, std::ostream* out) { *out << "slot " << slot.Index(); }
