// The process-wide access to the OEM plug-in. Users acquire its interface, use it and
// release it; the manager's mutex serialises them. The plug-in is the library named by the
// BIDI_OEM_PLUGIN setting; without one (the default) acquiring yields none.
#pragma once

#include <memory>
#include <string>

#include "security/oem_interface.h"

namespace platform {
class SharedLibrary;
}

class OEMManager {
 public:
  // Loads the plug-in at `pluginPath`; an empty path, a library that does not load or an
  // interface that cannot be allocated leave a manager without interface.
  explicit OEMManager(const std::string& pluginPath);
  virtual ~OEMManager();
  OEMManager(const OEMManager&) = delete;
  OEMManager& operator=(const OEMManager&) = delete;

  COEMInterface* oemInterface() const { return interface_.get(); }

  // Creates the process's manager on first use, then locks it for the calling thread and
  // returns its interface, or null. Blocks while another thread holds it. Pair every call,
  // also one that returned null, with one Release.
  static COEMInterface* Acquire();
  static void Release();

 private:
  std::unique_ptr<platform::SharedLibrary> module_;
  std::unique_ptr<COEMInterface> interface_;  // declared after module_: destroyed first
};

// Holds the OEM plug-in interface for its own lifetime (Acquire, then Release).
class OEMInterfaceHold {
 public:
  OEMInterfaceHold() : interface_(OEMManager::Acquire()) {}
  ~OEMInterfaceHold() { OEMManager::Release(); }
  OEMInterfaceHold(const OEMInterfaceHold&) = delete;
  OEMInterfaceHold& operator=(const OEMInterfaceHold&) = delete;

  COEMInterface* get() const { return interface_; }

 private:
  COEMInterface* const interface_;
};
