/*
 * Looks up each of the sixteen library entry points by name and stores it in a table. The && chain
 * stops at the first missing name, so missing receives that one name and the later slots are never
 * looked up. The caller gets only a complete table; any gap discards it.
 */
#include "bidiserver/entry_points.h"

namespace {

template <typename Function>
bool Resolve(const platform::SharedLibrary& module, const char* name, Function& slot,
             std::string* missing) {
  // Casts the untyped symbol address to the slot's exact function pointer type, so the
  // declarations in zqapi.h must match the library's functions.
  slot = reinterpret_cast<Function>(module.Symbol(name));
  if (slot == nullptr && missing != nullptr) *missing = name;
  return slot != nullptr;
}

}  // namespace

std::unique_ptr<ZQEntryPoints> ResolveEntryPoints(const platform::SharedLibrary* module,
                                                  std::string* missing) {
  // A null module gives null without touching missing.
  if (module == nullptr) return nullptr;
  auto table = std::make_unique<ZQEntryPoints>();
  const bool complete =
      Resolve(*module, "ZQServerInitialize", table->Initialize, missing) &&
      Resolve(*module, "ZQServerTerminate", table->Terminate, missing) &&
      Resolve(*module, "ZQServerConnect", table->Connect, missing) &&
      Resolve(*module, "ZQServerDisconnect", table->Disconnect, missing) &&
      Resolve(*module, "ZQServerGetInstallablesList", table->GetInstallablesList, missing) &&
      Resolve(*module, "ZQServerFreeInstallablesList", table->FreeInstallablesList, missing) &&
      Resolve(*module, "ZQServerGetFeaturesList", table->GetFeaturesList, missing) &&
      Resolve(*module, "ZQServerFreeFeaturesList", table->FreeFeaturesList, missing) &&
      Resolve(*module, "ZQServerGetEMailNotifyInfo", table->GetEMailNotifyInfo, missing) &&
      Resolve(*module, "ZQServerGetMultipleDefaults", table->GetMultipleDefaults, missing) &&
      Resolve(*module, "ZQServerFreeMultipleDefaults", table->FreeMultipleDefaults, missing) &&
      Resolve(*module, "ZQServerGetVPAttributes", table->GetVPAttributes, missing) &&
      Resolve(*module, "ZQServerFreeVPAttributes", table->FreeVPAttributes, missing) &&
      Resolve(*module, "ZQServerDiscover", table->Discover, missing) &&
      Resolve(*module, "ZQServerFreeDiscover", table->FreeDiscover, missing) &&
      Resolve(*module, "ZQServerGetPPD", table->GetPPD, missing);
  return complete ? std::move(table) : nullptr;
}
