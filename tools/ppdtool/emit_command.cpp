// ppdtool emit PPD [-o KEYWORD[:SELECTOR]=VALUE]... [--codepage N] [--pages N] [--landscape]
//                  [--first-page-only]
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "tools/ppdtool/command.h"
#include "tools/ppdtool/compile_load.h"
#include "tools/ppdtool/emit_job.h"

namespace ppdtool {

namespace {

// Printed on standard output by --help or -h if no refused argument comes before it.
constexpr const char* kHelp =
    "usage: ppdtool emit PPD [-o KEYWORD[:SELECTOR]=VALUE]... [--codepage N] [--pages N]\n"
    "                        [--landscape] [--first-page-only]\n"
    "\n"
    "Loads the settings of the PPD as the server does and prints the PostScript of a job:\n"
    "every job comment line and every feature block of the job's settings in key order,\n"
    "then the watermark resource, then for each page a %%Page: comment and the page code.\n"
    "\n"
    "  -o KEYWORD=VALUE  gives the feature KEYWORD (with or without its '*') the value, as\n"
    "                    the server sets a value the controller reports; later values build\n"
    "                    on earlier ones. With :SELECTOR the setting is given SELECTOR as\n"
    "                    its keyword: a mixed-media cell, e.g. -o ZQMixedMedia:RangeNum1=5-10\n"
    "  --codepage N      Windows code page of the output (default 1252; 65001 is UTF-8)\n"
    "  --pages N         pages of the job (default 1)\n"
    "  --landscape       turn the watermark offsets by a quarter turn\n"
    "  --first-page-only put the watermark on the first page only\n"
    "  --help            show this text\n"
    "\n"
    "What goes wrong is said on standard error as FILE:LINE: message; a cache file that\n"
    "cannot be written is said so, and the PostScript is printed all the same.\n"
    "\n"
    "Exit status: 0 on success; 1 on bad arguments, when the PPD cannot be read, is not a\n"
    "PPD (nothing is then written beside it) or its settings cannot be loaded, or when a\n"
    "value is refused (it is named on standard error; the PostScript is still printed,\n"
    "with that feature left as it was).\n";

// Also prints the job's problems, where the returned 1 is ignored.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ppdtool emit: %s\n", message.c_str());
  return 1;
}

// The whole text must be the number and lie within [minimum, maximum]: "12x", " 12" and "+12"
// fail, as does a value beyond int64_t.
bool ParseNumber(std::string_view text, int64_t minimum, int64_t maximum, int64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= minimum &&
         number <= maximum;
}

// KEYWORD[:SELECTOR]=VALUE; the value may hold any character, "=" included.
bool ParseValue(std::string_view text, EmitValue& value) {
  // The first '=' ends the name, so -o A:B=x=y gives keyword A, selector B and value "x=y"; an
  // empty value is allowed.
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view name = text.substr(0, equals);
  // A colon is looked for only in the name, and only the first counts: A:B:C=1 gives selector
  // "B:C".
  const size_t colon = name.find(':');
  value.keyword = std::string(name.substr(0, colon));
  value.selector =
      colon == std::string_view::npos ? std::string() : std::string(name.substr(colon + 1));
  value.value = std::string(text.substr(equals + 1));
  // Refuses an empty keyword (":S=1") and an empty selector after a colon ("K:=1").
  return !value.keyword.empty() && (colon == std::string_view::npos || !value.selector.empty());
}

}  // namespace

int RunEmit(std::span<char* const> args) {
  std::string file;
  EmitRequest request;
  // Indexed because -o, --codepage and --pages take the next argument; hasNext is checked before
  // ++i so a trailing option fails instead of reading past the end.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasNext = i + 1 < args.size();
    int64_t number = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "-o") {
      EmitValue value;
      if (!hasNext || !ParseValue(args[++i], value)) {
        return Fail("-o needs KEYWORD[:SELECTOR]=VALUE (see --help)");
      }
      // Values are kept in the order given.
      request.values.push_back(std::move(value));
    } else if (arg == "--codepage") {
      // The 0 to UINT32_MAX range makes the cast exact; IsCodePageSupported then decides.
      if (!hasNext || !ParseNumber(args[++i], 0, UINT32_MAX, number) ||
          !platform::IsCodePageSupported(static_cast<uint32_t>(number))) {
        return Fail("--codepage needs a supported Windows code page (see --help)");
      }
      request.codePage = static_cast<uint32_t>(number);
    } else if (arg == "--pages") {
      if (!hasNext || !ParseNumber(args[++i], 1, 100000, number)) {
        return Fail("--pages needs a number from 1 to 100000 (see --help)");
      }
      request.pages = static_cast<int32_t>(number);
    } else if (arg == "--landscape") {
      request.landscape = true;
    } else if (arg == "--first-page-only") {
      request.firstPageOnly = true;
    } else if (arg.starts_with("-")) {
      return Fail("unknown option '" + std::string(arg) + "' (see --help)");
    } else if (file.empty()) {
      file = arg;
    } else {
      return Fail("more than one PPD given (see --help)");
    }
  }
  if (file.empty()) return Fail("no PPD given (see --help)");
  if (RefusedAsPpd(file)) return 1;
  Diagnostics diagnostics;

  LoadedSettings loaded(file, false, diagnostics);
  // Printed before the check so a failed load shows its reason.
  PrintDiagnostics(diagnostics);
  if (!loaded.Settings()) return 1;
  const EmitResult result = EmitJob(*loaded.Settings(), request);
  // fwrite writes exactly size bytes, whatever bytes the PostScript holds in its code page.
  std::fwrite(result.postScript.data(), 1, result.postScript.size(), stdout);
  std::fflush(stdout);
  // Problems are named after the PostScript has been written, and any one makes the exit status 1.
  for (const std::string& problem : result.problems) Fail(problem);
  return result.problems.empty() ? 0 : 1;
}

}  // namespace ppdtool
