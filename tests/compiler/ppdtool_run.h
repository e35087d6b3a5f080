// Running the ppdtool program from a test: its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/ppd/ppd_test_util.h"

namespace pipeline_test {

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs ppdtool with `arguments` (already quoted); its standard output and error go to
// files of `dir`.
inline ToolRun Ppdtool(const ppd_test::ScratchDir& dir, const std::string& arguments) {
  const std::string output = dir.Path("ppdtool.out");
  const std::string errors = dir.Path("ppdtool.err");
  const std::string command =
      Quoted(PPDTOOL_PATH) + " " + arguments + " > " + Quoted(output) + " 2> " + Quoted(errors);
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(output), ReadText(errors)};
}

}  // namespace pipeline_test
