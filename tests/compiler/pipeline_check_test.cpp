// ppdtool check and ppdtool parse: what they say of a PPD, where, and their verdicts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compiler/pipeline_fixture.h"
#include "tests/compiler/ppdtool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;
using nlohmann::json;

// The number of the line after the small PPD.
const int kAfter = static_cast<int>(std::count(kSmallPpd.begin(), kSmallPpd.end(), '\n')) + 1;

// Gives, as text, the number of the line offset lines after the small PPD. For example, if
// kSmallPpd holds 20 newlines, kAfter is 21: Line(0) is "21", the tail's first line, and Line(2)
// is "23".
std::string Line(int offset) { return std::to_string(kAfter + offset); }

// One PPD per kind of finding: the small PPD with a few lines after it. In the findings,
// FILE stands for the PPD's path and INCLUDED for that of a missing included file.
struct CheckCase {
  // Labels the case in failure traces.
  const char* name;
  // Appended to kSmallPpd to make the PPD under test.
  std::string tail;
  // The exact text expected on standard error, with the FILE and INCLUDED placeholders still in
  // it.
  std::string findings;  // standard error
  // Either "PASS" or "FAIL"; it also sets the exit status the test expects.
  const char* verdict;
};

// Warnings alone still give PASS. Only the 300-byte line inside an open quoted value exceeds the
// 255-byte limit and turns the verdict to FAIL. The duplicate *NickName is reported at its second
// line, naming the line of the first.
std::vector<CheckCase> CheckCases() {
  const std::string longLine(300, 'x');
  return {
      {"clean", "", "", "PASS"},
      {"keyword table marks",
       "*NickName: \"One\"\n*NickName: \"Two\"\n*Resolution: \"600dpi\"\n*ModelName: Plain\n",
       "FILE:" + Line(1) + ": warning: *NickName: may be given only once; first given at line " +
           Line(0) + "\nFILE:" + Line(2) +
           ": warning: *Resolution: needs an option keyword\nFILE:" + Line(3) +
           ": warning: *ModelName: the value is plain text where the keyword table expects "
           "quoted text\n",
       "PASS"},
      {"a statement that fails the compile", "*Broken: \"one\n" + longLine + "\n\"\n",
       "FILE:" + Line(1) +
           ": *Broken: line longer than 255 bytes inside the quoted value "
           "opened at line " +
           Line(0) + "\n",
       "FAIL"},
      {"text after a closing quote", "*Font Courier: \"(001.004)\" Standard ROM\n",
       "FILE:" + Line(0) +
           ": warning: *Font: the value is an invocation (quoted text after an option keyword, "
           "or a query) where the keyword table expects plain text\nFILE:" +
           Line(0) + ": warning: *Font: text after the closing quote is ignored: 'Standard ROM'\n",
       "PASS"},
      {"a missing include", "*Include: \"Missing.inc\"\n",
       "FILE:" + Line(0) + ": warning: *Include: included file 'INCLUDED' cannot be opened\n",
       "PASS"},
      {"constraints on unknown features and options",
       "*UIConstraints: *Stapler On *Duplex DuplexNoTumble\n"
       "*UIConstraints: *Duplex DuplexNoTumble *MediaType Glossy\n",
       "FILE:" + Line(0) +
           ": warning: *UIConstraints: '*Stapler' is not a feature of the PPD; the constraint "
           "is ignored\nFILE:" +
           Line(1) +
           ": warning: *UIConstraints: 'Glossy' is not an option of '*MediaType', so every "
           "option of it is constrained\n",
       "PASS"},
  };
}

// Replaces every occurrence, and resumes the search after the inserted text so that a replacement
// containing `from` is not scanned again. For example, Replace("FILE:FILE", "FILE", "/a") gives
// "/a:/a".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(PpdtoolCheck, EachKindOfFindingWithItsFileLineAndKeyword) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string ppd = dir.Write("Model.PPD", std::string(kSmallPpd) + c.tail);
    const ToolRun run = Ppdtool(dir, "check " + Quoted(ppd));
    // FILE is replaced before INCLUDED. The included name is expected to resolve next to the PPD,
    // as dir.Path("Missing.inc").
    EXPECT_EQ(run.err,
              Replace(Replace(c.findings, "FILE", ppd), "INCLUDED", dir.Path("Missing.inc")));
    // Standard output starts with the path, ": " and the four-letter verdict, hence ppd.size() + 6
    // bytes.
    EXPECT_EQ(run.out.substr(0, ppd.size() + 6), ppd + ": " + c.verdict);
    EXPECT_EQ(run.status, std::string(c.verdict) == "PASS" ? 0 : 1);
    // A check compiles in memory only.
    EXPECT_FALSE(fs::exists(dir.Path("Model.PBJ")));
  }
}

// With --json, check prints one JSON object per line for each argument, in argument order, and
// even a missing file gets its own object.
TEST(PpdtoolCheck, JsonGivesEachPpdItsVerdictAndFindings) {
  ScratchDir dir;
  const std::string good = dir.Write("Good.PPD", kSmallPpd);
  // The long line has no closing quote and no final newline, yet the expected finding is still the
  // line-length error at kAfter + 1.
  const std::string bad =
      dir.Write("Bad.PPD", std::string(kSmallPpd) + "*Broken: \"one\n" + std::string(300, 'x'));
  const std::string missing = dir.Path("Missing.PPD");
  const ToolRun run =
      Ppdtool(dir, "check --json " + Quoted(good) + " " + Quoted(bad) + " " + Quoted(missing));
  // The exit status is 1 because at least one of the three PPDs fails.
  EXPECT_EQ(run.status, 1);  // not every PPD passes
  std::vector<json> results;
  std::istringstream lines(run.out);
  // json::parse throws on any line that is not JSON, which fails the test.
  for (std::string line; std::getline(lines, line);) results.push_back(json::parse(line));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], (json{{"file", good}, {"verdict", "PASS"}, {"findings", json::array()}}));
  EXPECT_EQ(results[1]["file"], bad);
  EXPECT_EQ(results[1]["verdict"], "FAIL");
  ASSERT_EQ(results[1]["findings"].size(), 1u);
  EXPECT_EQ(results[1]["findings"][0], (json{{"severity", "error"},
                                             {"kind", "syntax"},
                                             {"file", bad},
                                             {"line", kAfter + 1},
                                             {"keyword", "*Broken"},
                                             {"message",
                                              "line longer than 255 bytes inside the quoted "
                                              "value opened at line " +
                                                  Line(0)}}));
  EXPECT_EQ(results[2]["verdict"], "FAIL");
  // A file that cannot be read fails with a finding of kind "file".
  EXPECT_EQ(results[2]["findings"][0]["kind"], "file");
  EXPECT_FALSE(fs::exists(dir.Path("Good.PBJ")));
  // check with no PPD named also exits with status 1.
  EXPECT_EQ(Ppdtool(dir, "check").status, 1);
}

TEST(PpdtoolParse, SaysWhereItStoppedAndWhy) {
  ScratchDir dir;
  const std::string ppd = dir.Write(
      "Model.PPD", "*A: 1\n*B: \"v\" junk\n*C: \"one\n" + std::string(300, 'x') + "\n\"\n*D: 2\n");
  const ToolRun run = Ppdtool(dir, "parse " + Quoted(ppd));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ppd + ":2: warning: *B: text after the closing quote is ignored: 'junk'\n" +
                         ppd +
                         ":4: *C: line longer than 255 bytes inside the quoted value opened at "
                         "line 3\n"
                         "ppdtool parse: the output stops before the statement that failed\n");
  EXPECT_NE(run.out.find("*B"), std::string::npos);
  EXPECT_EQ(run.out.find("*D"), std::string::npos);
}

}  // namespace
