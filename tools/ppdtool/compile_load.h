// A PPD's settings loaded through the settings manager, as the server loads them: from a
// current cache file, else by compiling the PPD, which writes the cache file.
#pragma once

#include <optional>
#include <string>

#include "common/diagnostic.h"

class CfgSettings;

namespace ppdtool {

// What keeps the file `path` from being loaded as a PPD: it cannot be read, or it is no
// PPD (no "*PPD-Adobe" first line). Checked before anything is written beside it.
std::optional<Diagnostic> PpdFileProblem(const std::string& path);

// True, after saying why on standard error, when `path` cannot be loaded as a PPD.
bool RefusedAsPpd(const std::string& path);

// Prints each of `diagnostics` on standard error, one Format() line each.
void PrintDiagnostics(const Diagnostics& diagnostics);

class LoadedSettings {
 public:
  // Acquires and loads the settings of `ppdPath`; with `force` the PPD is compiled and the
  // cache file written whether or not it was current. What went wrong, or was found on
  // the way (a damaged cache file, one that could not be written), goes to `diagnostics`;
  // a load that failed always leaves an error there.
  LoadedSettings(const std::string& ppdPath, bool force, Diagnostics& diagnostics);
  ~LoadedSettings();
  LoadedSettings(const LoadedSettings&) = delete;
  LoadedSettings& operator=(const LoadedSettings&) = delete;

  // The loaded settings, or null when they could not be had.
  CfgSettings* Settings() const { return loaded_ ? settings_ : nullptr; }
  // Where the settings came from: "compiled", "loaded" (from the cache file), or "already
  // loaded" (by an earlier load of the same file in this process).
  const char* Source() const { return source_; }
  double Milliseconds() const { return milliseconds_; }
  // Reads from the cache file every section the load left there (a load reads only what
  // the live settings are built from), so that loaded and compiled settings show alike.
  // False, with an error in `diagnostics`, when a section the file lists cannot be read.
  bool ReadRemainingSections(Diagnostics& diagnostics);

 private:
  std::u16string path_;
  CfgSettings* settings_ = nullptr;
  bool loaded_ = false;
  const char* source_ = "";
  double milliseconds_ = 0;
};

}  // namespace ppdtool
