// ppdtool parse FILE [--extensions MODULE.LAN] [--json]
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "common/diagnostic.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "ppd/ppd_settings.h"
#include "ppd/res_io_plugin.h"
#include "tools/ppdtool/command.h"
#include "tools/ppdtool/parse_output.h"

namespace ppdtool {

namespace {

constexpr const char* kHelp =
    "usage: ppdtool parse FILE [--extensions MODULE.LAN] [--json]\n"
    "\n"
    "Parses the PPD FILE (with its *Include files), then, when a language module is named,\n"
    "the extensions PPD it holds (resource IDR_PPDEXTENSIONS of type PPD, in the language\n"
    "the PPD selects), and groups the statements into feature entries.\n"
    "\n"
    "Prints the code page and language the PPD selected, every statement with its fields,\n"
    "and the eight buckets of feature entries.\n"
    "\n"
    "  --extensions MODULE.LAN  also parse the extensions PPD of this language module\n"
    "  --json                   print one JSON object instead of text: codePage, language,\n"
    "                           languageCode, statements (every field, keywordId or null)\n"
    "                           and buckets (entries with kind, name, translation, options,\n"
    "                           default, query, noneOption and the counts valued, params)\n"
    "  --help                   show this text\n"
    "\n"
    "What the parse found wrong goes to standard error as FILE:LINE: message lines.\n"
    "\n"
    "Exit status: 0 on success, 1 on bad arguments, a missing file or a failed parse.\n";

// Returns 1 so that callers can write `return Fail(...)` as the exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ppdtool parse: %s\n", message.c_str());
  return 1;
}

}  // namespace

int RunParse(std::span<char* const> args) {
  std::string file;
  std::string module;
  bool json = false;
  // Arguments are read left to right, and the first help flag or error ends the run. One-dash
  // words other than "-h" count as FILE, and a second positional argument is an error.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--json") {
      json = true;
    } else if (arg == "--extensions") {
      // The next argument is taken as the module even when it starts with "--".
      if (++i == args.size()) return Fail("--extensions needs a language module");
      module = args[i];
    } else if (arg.starts_with("--")) {
      return Fail("unknown option '" + std::string(arg) + "' (see --help)");
    } else if (file.empty()) {
      file = arg;
    } else {
      return Fail("more than one FILE given (see --help)");
    }
  }
  if (file.empty()) return Fail("no FILE given (see --help)");
  // Both paths are checked before parsing, so a missing file fails with status 1 and prints
  // nothing else.
  if (!platform::FileExists(file)) return Fail("cannot read '" + file + "'");
  if (!module.empty() && !platform::FileExists(module)) {
    return Fail("cannot read '" + module + "'");
  }

  Diagnostics diagnostics;
  PPDParser::CPPDSettings settings(nullptr, &diagnostics);
  // A zero from LoadSource means the load failed. The extensions load only when the main PPD
  // loaded, and `loaded` then reflects the extensions load.
  int loaded = settings.LoadSource(platform::Utf8ToWide(file));
  if (loaded && !module.empty()) {
    const PPDParser::CResIOPlugIn languageModule(platform::Utf8ToWide(module), nullptr, u"PPD", {},
                                                 0);
    loaded = settings.LoadSource(u"IDR_PPDEXTENSIONS", &languageModule);
  }
  // Grouping and printing still run after a failed load, so the output shows what was read up to
  // the failing statement.
  settings.Group();

  if (json) {
    // One-space indent; non-ASCII stays unescaped; invalid UTF-8 is replaced rather than throwing.
    std::cout << ParseResultToJson(settings).dump(1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace)
              << '\n';
  } else {
    PrintParseResult(settings, std::cout);
  }
  // Standard output is flushed before the diagnostics go to standard error, so the two streams do
  // not mix out of order on one terminal.
  std::cout.flush();
  // Where the parse stopped and why, and what it read in its own way.
  for (const Diagnostic& d : diagnostics.all()) std::cerr << d.Format() << '\n';
  // The status is 1 only after all output and diagnostics have been written.
  if (!loaded) return Fail("the output stops before the statement that failed");
  return 0;
}

}  // namespace ppdtool
