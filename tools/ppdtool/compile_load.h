// A PPD's settings loaded through the settings manager, as the server loads them: from a
// current cache file, else by compiling the PPD, which writes the cache file.
#pragma once

#include <string>

class CfgSettings;

namespace ppdtool {

// Whether `path` names a file that can be opened for reading.
bool IsReadableFile(const std::string& path);

// What is wrong with the one PPD a command was given ("no PPD given", "cannot read ..."),
// or an empty text when it can be read.
std::string PpdArgumentProblem(const std::string& path);

class LoadedSettings {
 public:
  // Acquires and loads the settings of `ppdPath`; with `force` the PPD is compiled and the
  // cache file written whether or not it was current.
  LoadedSettings(const std::string& ppdPath, bool force);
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
  void ReadRemainingSections();

 private:
  std::u16string path_;
  CfgSettings* settings_ = nullptr;
  bool loaded_ = false;
  const char* source_ = "";
  double milliseconds_ = 0;
};

}  // namespace ppdtool
