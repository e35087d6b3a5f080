// Small concrete settings for tests: the root's behaviour and nothing of their own.
#pragma once

#include <memory>

#include "features/key_setting.h"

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
