// Holds one feature setting that belongs to it. Copying a proxy stores a clone of the
// source's setting, so every proxy owns its own.
#pragma once

#include <memory>

class CKeySetting;

class CKeyProxy {
 public:
  CKeyProxy();
  explicit CKeyProxy(std::unique_ptr<CKeySetting> owned);
  CKeyProxy(const CKeyProxy& other);
  CKeyProxy& operator=(const CKeyProxy& other);
  CKeyProxy(CKeyProxy&& other) noexcept;
  CKeyProxy& operator=(CKeyProxy&& other) noexcept;
  virtual ~CKeyProxy();

  std::unique_ptr<CKeySetting> setting;  // or none
};
