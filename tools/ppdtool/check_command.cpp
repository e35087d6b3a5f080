// ppdtool check PPD... [--json]
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "compiler/cfg_settings.h"
#include "platform/codepage.h"
#include "ppd/file_io_plugin.h"
#include "ppd/keyword_findings.h"
#include "ppd/ppd_settings.h"
#include "tools/ppdtool/command.h"
#include "tools/ppdtool/compile_load.h"

namespace ppdtool {

namespace {

// Help text for the check subcommand, printed to standard output for --help or -h.
constexpr const char* kHelp =
    "usage: ppdtool check PPD... [--json]\n"
    "\n"
    "Checks each PPD (with its *Include files) the way the driver reads it, and reports\n"
    "every finding with its file, line and keyword:\n"
    "  errors    what makes the compile fail: a statement the parser cannot take, more\n"
    "            strings or constraints than compiled settings hold\n"
    "  warnings  what the driver reads in its own way: statements the keyword table marks\n"
    "            (a once-only keyword repeated, a missing option keyword, a value in\n"
    "            another form), text after a closing quote, an unclosed quote at the end,\n"
    "            included files that are missing or nested too deep, constraints naming\n"
    "            unknown features or options, slips in the *OpenUI/*OpenGroup structure\n"
    "\n"
    "Findings go to standard error; a verdict line per PPD goes to standard output:\n"
    "PASS when it has no error (warnings alone pass), FAIL otherwise. No cache file is\n"
    "written.\n"
    "\n"
    "  --json   print one JSON object per PPD and line instead, on standard output: file,\n"
    "           verdict, and findings (severity, kind, file, line, keyword, message)\n"
    "  --help   show this text\n"
    "\n"
    "Exit status: 0 when every PPD passes, 1 otherwise or on bad arguments.\n";

// Error messages go to standard error; the returned 1 is the command's exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "ppdtool check: %s\n", message.c_str());
  return 1;
}

// Names used for the JSON "kind" field; "?" covers a value outside the listed kinds.
const char* KindName(Diagnostic::Kind kind) {
  switch (kind) {
    case Diagnostic::Kind::kFile:
      return "file";
    case Diagnostic::Kind::kNotPpd:
      return "notPpd";
    case Diagnostic::Kind::kSyntax:
      return "syntax";
    case Diagnostic::Kind::kInclude:
      return "include";
    case Diagnostic::Kind::kLimit:
      return "limit";
    case Diagnostic::Kind::kConstraint:
      return "constraint";
    case Diagnostic::Kind::kKeyword:
      return "keyword";
    case Diagnostic::Kind::kCache:
      return "cache";
  }
  return "?";
}

// Everything found in one PPD, in the order of its files as first named and of lines.
std::vector<Diagnostic> CheckPpd(const std::string& path) {
  // A file that PpdFileProblem rejects is reported alone, without parsing or compiling.
  Diagnostics found;
  if (std::optional<Diagnostic> problem = PpdFileProblem(path)) {
    found.Add(std::move(*problem));
    return found.all();
  }
  const std::u16string wide = platform::Utf8ToWide(path);
  {
    // A parse of its own for the keyword table's marks: the compile keeps no statements.
    PPDParser::CPPDSettings parser;
    parser.LoadSource(wide);
    // Keyword findings go into the same collection that the compile adds to below.
    PPDParser::ReportKeywordFindings(parser, found);
  }
  // The compile reports the parse, the grouping, the records and the constraints. It
  // writes nothing: only the settings manager writes cache files, and none is involved.
  PPDParser::CFileIOPlugIn ppdFiles;
  PPDParser::CFileIOPlugIn noCacheFile;
  CfgSettings settings(wide, &ppdFiles, &noCacheFile, nullptr, nullptr, {});
  // Passes later depends only on which of the collected findings are errors.
  settings.Compile(&found);

  std::vector<Diagnostic> sorted = found.all();
  std::map<std::string, size_t> fileOrder;
  // emplace keeps each file's first position, so fileOrder ranks files by their first finding.
  for (const Diagnostic& d : sorted) fileOrder.emplace(d.file, fileOrder.size());
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    // The PPD's own findings first, then each included file's.
    const size_t fileA = a.file == path ? 0 : fileOrder.at(a.file) + 1;
    const size_t fileB = b.file == path ? 0 : fileOrder.at(b.file) + 1;
    return fileA != fileB ? fileA < fileB : a.line < b.line;
  });
  return sorted;
}

// Only errors fail a PPD: any number of warnings still passes, and so does an empty list of
// findings.
bool Passes(const std::vector<Diagnostic>& findings) {
  return std::none_of(findings.begin(), findings.end(), [](const Diagnostic& d) {
    return d.severity == Diagnostic::Severity::kError;
  });
}

nlohmann::json ToJson(const std::string& path, const std::vector<Diagnostic>& findings) {
  nlohmann::json list = nlohmann::json::array();
  for (const Diagnostic& d : findings) {
    // Every severity other than kError is written as "warning".
    list.push_back({{"severity", d.severity == Diagnostic::Severity::kError ? "error" : "warning"},
                    {"kind", KindName(d.kind)},
                    {"file", d.file},
                    {"line", d.line},
                    {"keyword", d.keyword},
                    {"message", d.message}});
  }
  return {{"file", path}, {"verdict", Passes(findings) ? "PASS" : "FAIL"}, {"findings", list}};
}

}  // namespace

int RunCheck(std::span<char* const> args) {
  std::vector<std::string> files;
  bool json = false;
  // Options may come anywhere, and --json applies to every PPD wherever it is placed; an argument
  // starting with a single dash, other than -h, is taken as a file name.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--json") {
      json = true;
    } else if (arg.starts_with("--")) {
      return Fail("unknown option '" + std::string(arg) + "' (see --help)");
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) return Fail("no PPD given (see --help)");

  // Every PPD is checked even after one fails; the exit status is 1 if any of them failed.
  bool allPass = true;
  for (const std::string& file : files) {
    const std::vector<Diagnostic> findings = CheckPpd(file);
    const bool passes = Passes(findings);
    allPass = allPass && passes;
    if (json) {
      // One compact line per PPD; the replace handler puts U+FFFD in place of invalid UTF-8 in
      // paths or messages instead of throwing.
      std::cout
          << ToJson(file, findings).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
          << '\n';
      continue;
    }
    size_t errors = 0;
    for (const Diagnostic& d : findings) {
      std::cerr << d.Format() << '\n';
      if (d.severity == Diagnostic::Severity::kError) ++errors;
    }
    // Findings are flushed before the verdict so that, on a shared terminal, a PPD's findings
    // appear above its verdict.
    std::cerr.flush();
    std::cout << file << ": " << (passes ? "PASS" : "FAIL") << " (" << errors << " errors, "
              << findings.size() - errors << " warnings)\n";
    std::cout.flush();
  }
  return allPass ? 0 : 1;
}

}  // namespace ppdtool
