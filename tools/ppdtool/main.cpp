// ppdtool: PPD files and their compiled settings from the command line.
#include <cstdio>
#include <string_view>

#include "tools/ppdtool/command.h"

namespace {

// The listing follows this order; main matches the command word exactly against `name`.
constexpr ppdtool::Command kCommands[] = {
    {"parse", "print the statements and feature entries of a PPD", ppdtool::RunParse},
    {"check", "report what is wrong in PPDs, with file, line and keyword", ppdtool::RunCheck},
    {"compile", "load or compile the settings of PPDs and write their cache files",
     ppdtool::RunCompile},
    {"dump", "print the compiled settings of a PPD", ppdtool::RunDump},
    {"emit", "print the PostScript of a job with chosen settings", ppdtool::RunEmit},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: ppdtool COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& command : kCommands) {
    // Names are padded to ten columns; precision comes from each view's size, since a string_view
    // need not end in NUL.
    std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.summary.size()),
                 command.summary.data());
  }
  std::fprintf(out, "\n'ppdtool COMMAND --help' describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Running with no command prints the usage to standard error and exits with 1; asking for help
  // prints it to standard output and exits with 0.
  if (argc < 2) {
    PrintUsage(stderr);
    return 1;
  }
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& command : kCommands) {
    if (command.name == name) {
      // The command gets only the arguments after its name, and its return value becomes the exit
      // status.
      return command.run({argv + 2, static_cast<size_t>(argc - 2)});
    }
  }
  std::fprintf(stderr, "ppdtool: unknown command '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 1;
}
