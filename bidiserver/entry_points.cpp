#include "bidiserver/entry_points.h"

namespace {

template <typename Function>
bool Resolve(const platform::SharedLibrary& module, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(module.Symbol(name));
  return slot != nullptr;
}

}  // namespace

std::unique_ptr<ZQEntryPoints> ResolveEntryPoints(const platform::SharedLibrary* module) {
  if (module == nullptr) return nullptr;
  auto table = std::make_unique<ZQEntryPoints>();
  const bool complete =
      Resolve(*module, "ZQServerInitialize", table->Initialize) &&
      Resolve(*module, "ZQServerTerminate", table->Terminate) &&
      Resolve(*module, "ZQServerConnect", table->Connect) &&
      Resolve(*module, "ZQServerDisconnect", table->Disconnect) &&
      Resolve(*module, "ZQServerGetInstallablesList", table->GetInstallablesList) &&
      Resolve(*module, "ZQServerFreeInstallablesList", table->FreeInstallablesList) &&
      Resolve(*module, "ZQServerGetFeaturesList", table->GetFeaturesList) &&
      Resolve(*module, "ZQServerFreeFeaturesList", table->FreeFeaturesList) &&
      Resolve(*module, "ZQServerGetEMailNotifyInfo", table->GetEMailNotifyInfo) &&
      Resolve(*module, "ZQServerGetMultipleDefaults", table->GetMultipleDefaults) &&
      Resolve(*module, "ZQServerFreeMultipleDefaults", table->FreeMultipleDefaults) &&
      Resolve(*module, "ZQServerGetVPAttributes", table->GetVPAttributes) &&
      Resolve(*module, "ZQServerFreeVPAttributes", table->FreeVPAttributes) &&
      Resolve(*module, "ZQServerDiscover", table->Discover) &&
      Resolve(*module, "ZQServerFreeDiscover", table->FreeDiscover) &&
      Resolve(*module, "ZQServerGetPPD", table->GetPPD);
  return complete ? std::move(table) : nullptr;
}
