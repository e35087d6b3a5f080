// ppdtool compile and dump, each run a process of its own: a later process loads what an
// earlier one compiled, and the settings it loads equal the compiled ones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/settings/pipeline_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;
using nlohmann::json;

// Single quotes make the shell pass a path with spaces as one argument.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadText(const fs::path& path) {
  // Binary mode keeps the bytes as they are; a file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ToolRun {
  // The process's exit code, or -1 when it did not exit normally.
  int status;
  std::string out;
};

// Runs ppdtool with `arguments` (already quoted); its standard output goes to a file of
// `dir`.
ToolRun Ppdtool(const ScratchDir& dir, const std::string& arguments) {
  const std::string output = dir.Path("ppdtool.out");
  // Standard error is thrown away, so only lines written to standard output are counted.
  const std::string command =
      Quoted(PPDTOOL_PATH) + " " + arguments + " > " + Quoted(output) + " 2>/dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(output)};
}

// One line of `ppdtool compile` output: whether it says the PPD was loaded or compiled.
std::string HowLoaded(const std::string& line) {
  // The ", " before and the " in " after tie each match to the whole phrase, so an "already
  // loaded" line never matches ", loaded in ".
  for (const char* source : {"already loaded", "compiled", "loaded"}) {
    if (line.find(std::string(", ") + source + " in ") != std::string::npos) return source;
  }
  // "?" marks a line with none of the phrases, for example after a failed run.
  return "?";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newlines and adds no empty entry after a final newline.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PpdtoolCompile, TheNextProcessLoadsUntilThePpdIsTouched) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  const fs::path cache = dir.Path("Model.PBJ");
  // The first run writes the cache, Model.PBJ, next to the PPD.
  ToolRun run = Ppdtool(dir, "compile " + Quoted(ppd));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(HowLoaded(run.out), "compiled");
  EXPECT_NE(run.out.find(": 8 features, 4 constraints, "), std::string::npos) << run.out;
  ASSERT_TRUE(fs::exists(cache));
  const std::string written = ReadText(cache);

  // A new process finds a cache newer than the PPD and loads it.
  run = Ppdtool(dir, "compile " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "loaded");
  EXPECT_NE(run.out.find(": 8 features, 4 constraints, "), std::string::npos) << run.out;

  run = Ppdtool(dir, "compile --force " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "compiled");

  // Moving the PPD time one hour forward makes the cache older than the PPD.
  fs::last_write_time(ppd, fs::last_write_time(ppd) + std::chrono::hours(1));
  run = Ppdtool(dir, "compile " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "compiled");
  const std::string rewritten = ReadText(cache);
  // Only the stored PPD time changes, so the size stays the same while the bytes differ.
  EXPECT_NE(rewritten, written);  // the new PPD time
  EXPECT_EQ(rewritten.size(), written.size());
  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");

  // The same file twice in one process: one load.
  const std::vector<std::string> lines =
      Lines(Ppdtool(dir, "compile " + Quoted(ppd) + " " + Quoted(dir.Path("./Model.PPD"))).out);
  // Both arguments name the same file, so the second is reported from what the same process
  // already loaded.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(HowLoaded(lines[0]), "loaded");
  EXPECT_EQ(HowLoaded(lines[1]), "already loaded");
}

TEST(PpdtoolCompile, AnUnreadablePpdFailsAfterTheOthers) {
  ScratchDir dir;
  const std::string first = dir.Write("First.PPD", kSmallPpd);
  const std::string last = dir.Write("Last.PPD", kSmallPpd);
  const ToolRun run = Ppdtool(
      dir, "compile " + Quoted(first) + " " + Quoted(dir.Path("Missing.PPD")) + " " + Quoted(last));
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // No line is written for the missing file, since its message goes to standard error.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind(first + ": ", 0), 0u);
  EXPECT_EQ(lines[1].rfind(last + ": ", 0), 0u);
  // Both compile with no file and compile with an unknown option fail.
  EXPECT_EQ(Ppdtool(dir, "compile").status, 1);
  EXPECT_EQ(Ppdtool(dir, "compile --fast " + Quoted(first)).status, 1);
}

TEST(PpdtoolDump, JsonDescribesTheCompiledSettings) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", JapanesePpd());
  const ToolRun run = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(run.status, 0);
  const json dump = json::parse(run.out);
  EXPECT_EQ(dump["codePage"], 932);
  EXPECT_EQ(dump["languageId"], 0x411);
  EXPECT_EQ(dump["languageCode"], "ja");
  std::vector<uint32_t> sections;
  for (const json& section : dump["sections"]) sections.push_back(section["index"]);
  // Sections 7 to 9 are not required to be present.
  for (const uint32_t index : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12}) {
    EXPECT_NE(std::find(sections.begin(), sections.end(), index), sections.end()) << index;
  }

  // Returns a null json when no feature has the keyword, so the is_object check fails instead of a
  // lookup on a missing feature.
  const auto feature = [&](const std::string& keyword) {
    for (const json& f : dump["features"]) {
      if (f["keyword"] == keyword) return f;
    }
    return json();
  };
  const json pageSize = feature("*PageSize");
  ASSERT_TRUE(pageSize.is_object());
  EXPECT_EQ(pageSize["kind"], "option");
  EXPECT_EQ(pageSize["translation"], "Page Size");
  EXPECT_EQ(pageSize["default"], "A4");
  ASSERT_EQ(pageSize["options"].size(), 3u);
  EXPECT_EQ(pageSize["options"][1], (json{{"name", "Letter"},
                                          {"translation", "US Letter"},
                                          {"invocation", "<</PageSize[612 792]>>setpagedevice"}}));
  const json copies = feature("Copies");
  EXPECT_EQ(copies["kind"], "integerRange");
  EXPECT_EQ(copies["min"], 1.0);
  EXPECT_EQ(copies["max"], 999.0);
  EXPECT_EQ(copies["default"], 1.0);
  const json account = feature("Account");
  EXPECT_EQ(account["kind"], "note");
  EXPECT_EQ(account["maxLength"], 32);
  EXPECT_TRUE(account["default"].is_null());

  // Section 11 holds the constraint from *InputSlot Lower to *Duplex DuplexNoTumble.
  const json expectedRecord = {
      {"section", 11},
      {"key", "*InputSlot"},
      {"option", "Lower"},
      {"constrains", {{{"key", "*Duplex"}, {"option", "DuplexNoTumble"}}}}};
  // find compares whole objects, so every field of the record must match.
  EXPECT_NE(std::find(dump["constraints"].begin(), dump["constraints"].end(), expectedRecord),
            dump["constraints"].end())
      << dump["constraints"].dump(1);

  const ToolRun text = Ppdtool(dir, "dump " + Quoted(ppd));
  EXPECT_EQ(text.status, 0);
  // The plain dump prints the language as four hex digits.
  EXPECT_NE(text.out.find("code page 932, language 0x0411 \"ja\""), std::string::npos);
  EXPECT_NE(text.out.find("\"*InputSlot\" \"Lower\" forbids \"*Duplex\" \"DuplexNoTumble\""),
            std::string::npos)
      << text.out;
  EXPECT_EQ(Ppdtool(dir, "dump " + Quoted(dir.Path("Missing.PPD"))).status, 1);
}

// Every corpus PPD: the dump of a fresh compile equals the dump a later process makes from
// the cache file.
class CorpusRoundTrip : public testing::TestWithParam<fs::path> {};

// The error_code form gives an empty list instead of throwing when CORPUS_DIR is missing; the sort
// keeps the test order fixed.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(CORPUS_DIR, error)) {
    // Only the lower-case .ppd extension is taken.
    if (item.path().extension() == ".ppd") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    // gtest test names allow only letters, digits and '_'.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

TEST_P(CorpusRoundTrip, DumpFromTheCacheFileEqualsTheCompiledOne) {
  ScratchDir dir;
  const std::string ppd = dir.Path(GetParam().filename().string());
  // The copy makes the cache land in the scratch directory, not in the corpus.
  fs::copy_file(GetParam(), ppd);
  // No cache exists yet, so this dump comes from a fresh compile.
  const ToolRun compiled = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(compiled.status, 0);
  const json dump = json::parse(compiled.out);
  EXPECT_FALSE(dump["features"].empty());

  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");
  const ToolRun loaded = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(loaded.status, 0);
  // EXPECT_TRUE keeps two whole dumps out of the failure message.
  EXPECT_TRUE(loaded.out == compiled.out) << "the dumps differ";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, testing::ValuesIn(CorpusFiles()), TestName);
// Lets an empty corpus pass instead of failing as an uninstantiated suite.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

}  // namespace
