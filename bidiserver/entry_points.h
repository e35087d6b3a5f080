// The hosted library's sixteen entry points, resolved by name in their fixed order.
#pragma once

#include <memory>
#include <string>

#include "bidiserver/zqapi.h"
#include "platform/module.h"

struct ZQEntryPoints {
  decltype(&ZQServerInitialize) Initialize;
  decltype(&ZQServerTerminate) Terminate;
  decltype(&ZQServerConnect) Connect;
  decltype(&ZQServerDisconnect) Disconnect;
  decltype(&ZQServerGetInstallablesList) GetInstallablesList;
  decltype(&ZQServerFreeInstallablesList) FreeInstallablesList;
  decltype(&ZQServerGetFeaturesList) GetFeaturesList;
  decltype(&ZQServerFreeFeaturesList) FreeFeaturesList;
  decltype(&ZQServerGetEMailNotifyInfo) GetEMailNotifyInfo;
  decltype(&ZQServerGetMultipleDefaults) GetMultipleDefaults;
  decltype(&ZQServerFreeMultipleDefaults) FreeMultipleDefaults;
  decltype(&ZQServerGetVPAttributes) GetVPAttributes;
  decltype(&ZQServerFreeVPAttributes) FreeVPAttributes;
  decltype(&ZQServerDiscover) Discover;
  decltype(&ZQServerFreeDiscover) FreeDiscover;
  decltype(&ZQServerGetPPD) GetPPD;
};

// The table of `module`; null when the module is null or lacks any of the sixteen names,
// in which case `missing` (if given) receives the first name not found.
std::unique_ptr<ZQEntryPoints> ResolveEntryPoints(const platform::SharedLibrary* module,
                                                  std::string* missing = nullptr);

// A status from the library counts as success when it is 0 or more.
inline bool Succeeded(int64_t status) { return status >= 0; }
