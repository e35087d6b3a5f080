#include "tools/ppdtool/compile_load.h"

#include <chrono>

#include "platform/codepage.h"
#include "platform/file.h"
#include "settings/cfg_settings.h"
#include "settings/cfg_settings_manager.h"

namespace ppdtool {

namespace {

// Only a compile builds the constraint sections; loading from the cache file never reads
// them, so their presence tells the two apart.
constexpr uint32_t kCompiledOnlySection = 11;

}  // namespace

bool IsReadableFile(const std::string& path) {
  platform::File file;
  return platform::FileExists(path) && file.Open(path, platform::File::Mode::Read);
}

std::string PpdArgumentProblem(const std::string& path) {
  if (path.empty()) return "no PPD given (see --help)";
  if (!IsReadableFile(path)) return "cannot read '" + path + "'";
  return {};
}

LoadedSettings::LoadedSettings(const std::string& ppdPath, bool force)
    : path_(platform::Utf8ToWide(ppdPath)) {
  const auto start = std::chrono::steady_clock::now();
  settings_ = AcquireSettings(path_.c_str());
  if (!settings_) return;
  const bool earlier = !force && !settings_->cache.IsEmpty();
  if (force && settings_->Compile()) settings_->WriteCache();
  loaded_ = settings_->GetSoup() && settings_->GetCache();
  milliseconds_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (earlier) {
    source_ = "already loaded";
  } else {
    source_ = settings_->sections[kCompiledOnlySection].IsPresent() ? "compiled" : "loaded";
  }
}

LoadedSettings::~LoadedSettings() { ReleaseSettings(path_.c_str(), settings_); }

void LoadedSettings::ReadRemainingSections() {
  if (!Settings()) return;
  for (uint32_t section = 0; section < kSectionCount; ++section) {
    if (!settings_->sections[section].IsPresent()) settings_->ReadSection(section);
  }
}

}  // namespace ppdtool
