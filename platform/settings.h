// The process's settings, read from the environment once, on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct Settings {
  uint32_t ansiCodePage = 1252;               // BIDI_ANSI_CODEPAGE
  std::string runtimeDir;                     // BIDI_RUNTIME_DIR (empty: not set)
  std::optional<std::string> passPhrase;      // BIDI_PASSPHRASE (UTF-8), unset: built-in default
  std::string oemPlugin;                      // BIDI_OEM_PLUGIN (empty: none)
};

const Settings& GetSettings();

}  // namespace platform
