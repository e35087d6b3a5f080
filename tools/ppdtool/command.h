// The commands of ppdtool: each takes the arguments after its name and returns the exit
// status.
#pragma once

#include <span>
#include <string_view>

namespace ppdtool {

struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<char* const> args);
};

int RunParse(std::span<char* const> args);
int RunCheck(std::span<char* const> args);
int RunCompile(std::span<char* const> args);
int RunDump(std::span<char* const> args);
int RunEmit(std::span<char* const> args);

}  // namespace ppdtool
