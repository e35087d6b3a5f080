// ppdtool compile [--force] PPD...
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ppdtool/command.h"
#include "tools/ppdtool/compile_load.h"
#include "tools/ppdtool/dump_json.h"

namespace ppdtool {

namespace {

// Printed on standard output by --help or -h, after which RunCompile exits 0 without loading
// anything.
constexpr const char* kHelp =
    "usage: ppdtool compile [--force] PPD...\n"
    "\n"
    "Loads the settings of each PPD as the server does: from its current cache file (the\n"
    "PPD's name with the extension .PBJ), otherwise by compiling the PPD (with the extensions\n"
    "PPD of the language module beside it, extension .LAN) and writing the cache file.\n"
    "\n"
    "Prints one line per PPD: its feature records, its constrained option pairs, whether\n"
    "the settings were loaded (from the cache file) or compiled, and the milliseconds that\n"
    "took. A file named twice (under any spelling) is loaded once: \"already loaded\".\n"
    "\n"
    "  --force  compile and write the cache file even when it is current\n"
    "  --help   show this text\n"
    "\n"
    "What goes wrong is said on standard error as FILE:LINE: message. A file that is not a\n"
    "PPD (no *PPD-Adobe first line) is refused before anything is written beside it.\n"
    "\n"
    "Exit status: 0 when every PPD was loaded and its cache file is in place; 1 on bad\n"
    "arguments, or when a PPD could not be read, compiled or loaded, or its cache file could\n"
    "not be written (after the others were done).\n";

// Loads one PPD and prints its line, and on standard error what went wrong; false when
// anything did. Settings whose cache file could not be written are printed, as they are
// used, but the PPD has not been compiled for later processes.
bool CompileOne(const std::string& path, bool force) {
  // Checked before LoadedSettings exists, so nothing is compiled or written beside a file that is
  // not a PPD; RefusedAsPpd has already printed why.
  if (RefusedAsPpd(path)) return false;
  Diagnostics diagnostics;
  LoadedSettings loaded(path, force, diagnostics);
  if (loaded.Settings()) {
    // Both values were fixed by the constructor, so the sections read next neither add to the time
    // nor turn "loaded" into "compiled".
    const char* source = loaded.Source();
    const double milliseconds = loaded.Milliseconds();
    // Brings in the sections the cache load skipped, such as constraint section 11, so a loaded
    // PPD counts the same constraints as a compiled one; a failure here shows only through the
    // errors checked at the return.
    loaded.ReadRemainingSections(diagnostics);
    std::printf("%s: %zu features, %zu constraints, %s in %.1f ms\n", path.c_str(),
                CountFeatureRecords(*loaded.Settings()),
                CountConstraintPairs(*loaded.Settings(), 11), source, milliseconds);
    // Flushed so this line comes before the diagnostics written next on standard error when both
    // go to one stream.
    std::fflush(stdout);
  }
  PrintDiagnostics(diagnostics);
  // Any error, even one added after the line was printed, makes the PPD count as failed.
  return loaded.Settings() && !diagnostics.HasErrors();
}

}  // namespace

int RunCompile(std::span<char* const> args) {
  bool force = false;
  std::vector<std::string> files;
  // Options and files may be mixed: --force applies to every file wherever it stands, and an
  // argument with one dash, other than -h, is taken as a file.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "ppdtool compile: unknown option '%.*s' (see --help)\n",
                   static_cast<int>(arg.size()), arg.data());
      return 1;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::fputs("ppdtool compile: no PPD given (see --help)\n", stderr);
    return 1;
  }
  bool allLoaded = true;
  // CompileOne comes first in the && so it runs for every file, even after one has failed.
  for (const std::string& file : files) allLoaded = CompileOne(file, force) && allLoaded;
  return allLoaded ? 0 : 1;
}

}  // namespace ppdtool
