#include "tools/ppdtool/compile_load.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "common/little_endian.h"
#include "compiler/cfg_settings.h"
#include "compiler/cfg_settings_manager.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace ppdtool {

namespace {

// Only a compile builds the constraint sections; loading from the cache file never reads
// them, so their presence tells the two apart.
constexpr uint32_t kCompiledOnlySection = 11;

constexpr std::string_view kPpdFirstLine = "*PPD-Adobe";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Adds an error saying `message` of `file` unless an error was added after the first
// `before` diagnostics: a failure is said once, by whoever knows best why.
void SayUnlessSaid(Diagnostics& diagnostics, size_t before, const std::string& file,
                   const std::string& message) {
  for (size_t i = before; i < diagnostics.all().size(); ++i) {
    if (diagnostics.all()[i].severity == Diagnostic::Severity::kError) return;
  }
  diagnostics.Error(Diagnostic::Kind::kFile, file, 0, message);
}

}  // namespace

std::optional<Diagnostic> PpdFileProblem(const std::string& path) {
  Diagnostic problem{Diagnostic::Severity::kError, Diagnostic::Kind::kFile, path, 0, {}, {}};
  platform::File file;
  if (!platform::FileExists(path)) {
    problem.message = "no such file";
    return problem;
  }
  if (!file.Open(path, platform::File::Mode::Read)) {
    problem.message = "cannot be opened for reading";
    return problem;
  }
  char start[kUtf8Mark.size() + kPpdFirstLine.size()] = {};
  const int64_t got = file.Read(start, sizeof start);
  std::string_view text(start, got > 0 ? static_cast<size_t>(got) : 0);
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  if (text.starts_with(kPpdFirstLine)) return std::nullopt;
  problem.kind = Diagnostic::Kind::kNotPpd;
  problem.line = 1;
  problem.message = "not a PPD file (no *PPD-Adobe first line)";
  return problem;
}

bool RefusedAsPpd(const std::string& path) {
  std::optional<Diagnostic> problem = PpdFileProblem(path);
  if (problem) std::fprintf(stderr, "%s\n", problem->Format().c_str());
  return problem.has_value();
}

void PrintDiagnostics(const Diagnostics& diagnostics) {
  for (const Diagnostic& diagnostic : diagnostics.all()) {
    std::fprintf(stderr, "%s\n", diagnostic.Format().c_str());
  }
}

LoadedSettings::LoadedSettings(const std::string& ppdPath, bool force, Diagnostics& diagnostics)
    : path_(platform::Utf8ToWide(ppdPath)) {
  const auto start = std::chrono::steady_clock::now();
  const size_t before = diagnostics.all().size();
  settings_ = AcquireSettings(path_.c_str());
  if (!settings_) {
    diagnostics.Error(Diagnostic::Kind::kFile, ppdPath, 0,
                      "no settings for this path (too long for the system?)");
    return;
  }
  const bool earlier = !force && !settings_->cache.IsEmpty();
  // A forced compile that fails says so: the cache file may still match the PPD's time,
  // but it holds the settings of the PPD as it was.
  if (force && !settings_->Compile(&diagnostics)) {
    SayUnlessSaid(diagnostics, before, ppdPath, "the PPD could not be compiled");
    return;
  }
  if (force) settings_->WriteCache(&diagnostics);
  loaded_ = settings_->GetSoup(&diagnostics) && settings_->GetCache(&diagnostics);
  if (!loaded_) SayUnlessSaid(diagnostics, before, ppdPath, "the settings could not be loaded");
  milliseconds_ =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (earlier) {
    source_ = "already loaded";
  } else {
    source_ = settings_->sections[kCompiledOnlySection].IsPresent() ? "compiled" : "loaded";
  }
}

LoadedSettings::~LoadedSettings() { ReleaseSettings(path_.c_str(), settings_); }

bool LoadedSettings::ReadRemainingSections(Diagnostics& diagnostics) {
  if (!Settings()) return false;
  const std::string cacheFile = platform::WideToUtf8(settings_->cachePath);
  for (uint32_t section = 0; section < kSectionCount; ++section) {
    const uint32_t size = LoadLE32(settings_->header.data() + kCacheDirectoryOffset +
                                   kCacheDirectoryEntrySize * section + 8);
    if (settings_->sections[section].IsPresent() || size == 0) continue;
    Diagnostics why;
    if (settings_->ReadSection(section, &why)) continue;
    if (why.empty()) {
      diagnostics.Error(
          Diagnostic::Kind::kCache, cacheFile, 0,
          "section " + std::to_string(section) + " of the settings cache cannot be read");
    }
    // Without it the output would be incomplete: what was found is an error here.
    for (Diagnostic diagnostic : why.all()) {
      diagnostic.severity = Diagnostic::Severity::kError;
      diagnostics.Add(std::move(diagnostic));
    }
    return false;  // the rest would fail for the same reason
  }
  return true;
}

}  // namespace ppdtool
