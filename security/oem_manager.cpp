/*
 * Keeps one process-wide Syncher<OEMManager>, created under creationLock by the first Acquire or
 * Release and deleted at exit. Acquire and Release delegate to that Syncher, whose lock serialises
 * the users of the plug-in interface.
 */
#include "security/oem_manager.h"

#include <cstdlib>
#include <new>

#include "common/queued_lock.h"
#include "common/syncher.h"
#include "platform/module.h"
#include "platform/settings.h"

namespace {

QueuedLock creationLock;
bool created = false;                    // guarded by creationLock
Syncher<OEMManager>* manager = nullptr;  // set once under creationLock

void DestroyManager() {
  delete manager;
  manager = nullptr;
}

// The first call creates the manager; later ones only return it.
Syncher<OEMManager>* Instance() {
  QueuedLockGuard guard(creationLock);
  // created, not manager, records the attempt, so a failed allocation is not retried and every
  // later call returns null.
  if (!created) {
    created = true;
    std::unique_ptr<OEMManager> object(new (std::nothrow)
                                           OEMManager(platform::GetSettings().oemPlugin));
    manager = new (std::nothrow) Syncher<OEMManager>(std::move(object));
    std::atexit(DestroyManager);
  }
  return manager;
}

}  // namespace

OEMManager::OEMManager(const std::string& pluginPath) {
  if (pluginPath.empty()) return;
  module_ = platform::SharedLibrary::Load(pluginPath);
  if (!module_) return;
  interface_.reset(new (std::nothrow) COEMInterface(*module_));
  // Without an interface, the library is unloaded at once.
  if (!interface_) module_.reset();
}

OEMManager::~OEMManager() = default;

COEMInterface* OEMManager::Acquire() {
  Syncher<OEMManager>* syncher = Instance();
  if (!syncher) return nullptr;
  OEMManager* object = syncher->Acquire();
  return object ? object->oemInterface() : nullptr;
}

void OEMManager::Release() {
  if (Syncher<OEMManager>* syncher = Instance()) syncher->Release();
}
