/*
 * Copy and move operations for the owning setting holder, with deep copies done through the
 * setting's virtual Clone.
 */
#include "model/key_proxy.h"

#include "model/key_setting.h"

namespace {

std::unique_ptr<CKeySetting> CloneOf(const std::unique_ptr<CKeySetting>& setting) {
  // Clone keeps the source's dynamic class, so a copy holds the same kind of setting; an empty
  // proxy copies as empty.
  return setting ? setting->Clone() : nullptr;
}

}  // namespace

CKeyProxy::CKeyProxy() = default;

CKeyProxy::CKeyProxy(std::unique_ptr<CKeySetting> owned) : setting(std::move(owned)) {}

CKeyProxy::CKeyProxy(const CKeyProxy& other) : setting(CloneOf(other.setting)) {}

CKeyProxy& CKeyProxy::operator=(const CKeyProxy& other) {
  // Without the self check the setting would be replaced by a clone of itself for no reason.
  if (this != &other) setting = CloneOf(other.setting);
  return *this;
}

CKeyProxy::CKeyProxy(CKeyProxy&& other) noexcept = default;

CKeyProxy& CKeyProxy::operator=(CKeyProxy&& other) noexcept = default;

CKeyProxy::~CKeyProxy() = default;
