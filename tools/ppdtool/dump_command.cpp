// ppdtool dump PPD [--json]
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/cfg_settings.h"
#include "tools/ppdtool/command.h"
#include "tools/ppdtool/compile_load.h"
#include "tools/ppdtool/dump_json.h"
#include "tools/ppdtool/dump_text.h"

namespace ppdtool {

namespace {

// Printed on standard output by --help or -h, unless an argument that is refused comes earlier and
// fails first.
constexpr const char* kHelp =
    "usage: ppdtool dump PPD [--json]\n"
    "\n"
    "Loads the settings of the PPD as the server does (from its current cache file, else\n"
    "by compiling it and writing the cache file) and prints them: the code page and\n"
    "language, the sections present, every compiled feature record and every constraint.\n"
    "\n"
    "  --json  print one JSON object: codePage, languageId, languageCode, sections (index,\n"
    "          size), features (section, kind, keyword, translation; option features also\n"
    "          default and options with name, translation, invocation; ranges min, max and\n"
    "          default in the feature's unit; notes maxLength and default) and constraints\n"
    "          (section, key, option, constrains: key and option pairs). Texts are UTF-8\n"
    "          strings; an absent text or option is null\n"
    "  --help  show this text\n"
    "\n"
    "What goes wrong is said on standard error as FILE:LINE: message; a cache file that\n"
    "cannot be written is said so, and the settings are printed all the same.\n"
    "\n"
    "Exit status: 0 on success; 1 on bad arguments, or when the PPD cannot be read, is not a\n"
    "PPD (nothing is then written beside it), or its settings or a section of its cache file\n"
    "cannot be loaded.\n";

// Prefixes the command name and returns 1, so callers can return its result directly.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ppdtool dump: %s\n", message.c_str());
  return 1;
}

}  // namespace

int RunDump(std::span<char* const> args) {
  std::string file;
  bool json = false;
  // The first argument not starting with "--" is the PPD and any second one is refused; --json may
  // stand anywhere.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--json") {
      json = true;
    } else if (arg.starts_with("--")) {
      return Fail("unknown option '" + std::string(arg) + "' (see --help)");
    } else if (file.empty()) {
      file = arg;
    } else {
      return Fail("more than one PPD given (see --help)");
    }
  }
  if (file.empty()) return Fail("no PPD given (see --help)");
  // Refused before LoadedSettings, which may compile the PPD and write its cache file.
  if (RefusedAsPpd(file)) return 1;
  Diagnostics diagnostics;

  // Not forced: a current cache file is used, else the PPD is compiled.
  LoadedSettings loaded(file, false, diagnostics);
  // A dump without a section of the file would look complete: nothing is printed.
  if (!loaded.Settings() || !loaded.ReadRemainingSections(diagnostics)) {
    PrintDiagnostics(diagnostics);
    return 1;
  }
  // Diagnostics from a load that succeeded still go to standard error, before the dump.
  PrintDiagnostics(diagnostics);
  // Text and --json output are both built from this one JSON object, so they show the same data.
  const nlohmann::json dump = SettingsToJson(*loaded.Settings());
  if (json) {
    // Indented one space per level; ensure_ascii false keeps texts as UTF-8, and the replace
    // handler writes U+FFFD for invalid UTF-8 bytes instead of throwing.
    std::cout << dump.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    PrintSettingsDump(dump, std::cout);
  }
  std::cout.flush();
  return 0;
}

}  // namespace ppdtool
