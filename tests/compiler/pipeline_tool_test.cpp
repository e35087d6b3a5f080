// ppdtool compile and dump, each run a process of its own: a later process loads what an
// earlier one compiled, and the settings it loads equal the compiled ones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "model/section_layout.h"
#include "tests/compiler/pipeline_fixture.h"
#include "tests/compiler/ppdtool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;
using nlohmann::json;

// Sets the modification time of `path` to `seconds` and `nanoseconds` since 1970.
void SetTime(const std::string& path, int64_t seconds, int64_t nanoseconds) {
  // The nanoseconds are added before duration_cast truncates to the file clock's tick, so times
  // within one second stay apart where that tick is finer than the 800 ms the tests use.
  const auto since = std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds);
  fs::last_write_time(
      path, fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(since)));
}

// Counts the entries directly in `directory`, without going into subdirectories.
size_t EntriesIn(const std::string& directory) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// One line of `ppdtool compile` output: whether it says the PPD was loaded or compiled.
std::string HowLoaded(const std::string& line) {
  // The ", " before each word keeps "already loaded" from matching "loaded"; in a text of several
  // lines, the first word of this list that appears anywhere wins, and "?" means none did.
  for (const char* source : {"already loaded", "compiled", "loaded"}) {
    if (line.find(std::string(", ") + source + " in ") != std::string::npos) return source;
  }
  return "?";
}

// Splits on newlines; a last line without a newline is kept and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PpdtoolCompile, TheNextProcessLoadsUntilThePpdIsTouched) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  const fs::path cache = dir.Path("Model.PBJ");
  ToolRun run = Ppdtool(dir, "compile " + Quoted(ppd));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(HowLoaded(run.out), "compiled");
  // The four constraints are the two written pairs and the *InputSlot one, expanded to Lower and
  // Manual.
  EXPECT_NE(run.out.find(": 8 features, 4 constraints, "), std::string::npos) << run.out;
  ASSERT_TRUE(fs::exists(cache));
  const std::string written = ReadText(cache);

  run = Ppdtool(dir, "compile " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "loaded");
  EXPECT_NE(run.out.find(": 8 features, 4 constraints, "), std::string::npos) << run.out;

  // --force compiles although the cache file is current.
  run = Ppdtool(dir, "compile --force " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "compiled");

  fs::last_write_time(ppd, fs::last_write_time(ppd) + std::chrono::hours(1));
  run = Ppdtool(dir, "compile " + Quoted(ppd));
  EXPECT_EQ(HowLoaded(run.out), "compiled");
  const std::string rewritten = ReadText(cache);
  // The new PPD time changes the file's bytes but not its size.
  EXPECT_NE(rewritten, written);  // the new PPD time
  EXPECT_EQ(rewritten.size(), written.size());
  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");

  // The same file twice in one process: one load.
  const std::vector<std::string> lines =
      Lines(Ppdtool(dir, "compile " + Quoted(ppd) + " " + Quoted(dir.Path("./Model.PPD"))).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(HowLoaded(lines[0]), "loaded");
  EXPECT_EQ(HowLoaded(lines[1]), "already loaded");
}

TEST(PpdtoolCompile, AnUnreadablePpdFailsAfterTheOthers) {
  ScratchDir dir;
  const std::string first = dir.Write("First.PPD", kSmallPpd);
  const std::string last = dir.Write("Last.PPD", kSmallPpd);
  // The missing PPD sits between two good ones, so the good ones are handled and reported before
  // the run fails.
  const ToolRun run = Ppdtool(
      dir, "compile " + Quoted(first) + " " + Quoted(dir.Path("Missing.PPD")) + " " + Quoted(last));
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // Only the two good PPDs print a line on the output.
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind(first + ": ", 0), 0u);
  EXPECT_EQ(lines[1].rfind(last + ": ", 0), 0u);
  // No PPD to compile, and an option the tool does not take, both fail.
  EXPECT_EQ(Ppdtool(dir, "compile").status, 1);
  EXPECT_EQ(Ppdtool(dir, "compile --fast " + Quoted(first)).status, 1);
}

TEST(PpdtoolCompile, APpdReplacedWithinTheSameSecondIsCompiledAgain) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  // The two times differ only below the second: .1 and .9 of the same second.
  SetTime(ppd, 1700000000, 100000000);
  ASSERT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "compiled");
  ASSERT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");

  std::string renamed(kSmallPpd);
  renamed.replace(renamed.find("*QRVJobNote Account"), 19, "*QRVJobNote Renamed");
  dir.Write("Model.PPD", renamed);
  SetTime(ppd, 1700000000, 900000000);
  // An 800 ms change of the PPD's time is enough to make the cache file stale.
  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "compiled");
  const ToolRun dump = Ppdtool(dir, "dump " + Quoted(ppd));
  EXPECT_NE(dump.out.find("Renamed"), std::string::npos);
  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");
}

TEST(PpdtoolCompile, AForcedCompileOfABrokenPpdFailsEvenWithACurrentCacheFile) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  ASSERT_EQ(Ppdtool(dir, "compile " + Quoted(ppd)).status, 0);
  const auto time = fs::last_write_time(ppd);
  // A line too long inside a quoted value fails the parse.
  dir.Write("Model.PPD",
            std::string(kSmallPpd) + "*Broken: \"v\n" + std::string(300, 'v') + "\n\"\n");
  // The time put back keeps the cache file current, so only --force makes the tool read the broken
  // PPD.
  fs::last_write_time(ppd, time);  // the cache file still matches the PPD's time
  const ToolRun run = Ppdtool(dir, "compile --force " + Quoted(ppd));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(ppd + ":", 0), 0u) << run.err;
}

TEST(Ppdtool, AFileThatIsNotAPpdIsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  fs::create_directory(dir.Path("in"));
  // A file of another kind in a directory of its own, so that anything a command writes next to it
  // would show in the count.
  const std::string passwd = dir.Write("in/passwd", "root:x:0:0:root:/root:/bin/bash\n");
  for (const char* command : {"compile", "compile --force", "dump", "dump --json", "emit"}) {
    SCOPED_TRACE(command);
    const ToolRun run = Ppdtool(dir, std::string(command) + " " + Quoted(passwd));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, passwd + ":1: not a PPD file (no *PPD-Adobe first line)\n");
    // Only the input file is in the directory, so no command wrote a cache file or anything else.
    EXPECT_EQ(EntriesIn(dir.Path("in")), 1u);
  }
}

// The cache file's name taken by a directory stops any writer, the superuser too.
TEST(Ppdtool, ACacheFileThatCannotBeWrittenIsSaidAndTheSettingsStillServe) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  fs::create_directory(dir.Path("Model.PBJ"));
  // The message expected from every command below; the directory makes writing fail with EISDIR.
  const std::string said =
      dir.Path("Model.PBJ") + ": cannot write the settings cache: " + std::strerror(EISDIR) + "\n";

  const ToolRun compiled = Ppdtool(dir, "compile " + Quoted(ppd));
  EXPECT_EQ(compiled.status, 1);  // later processes will compile again
  EXPECT_EQ(HowLoaded(compiled.out), "compiled");
  EXPECT_EQ(compiled.err, said);
  // The dump compiles again, since no cache file was written, and says the same failure while
  // still succeeding.
  const ToolRun dump = Ppdtool(dir, "dump " + Quoted(ppd));
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.out.find("*PageSize"), std::string::npos);
  EXPECT_EQ(dump.err, said);
  const ToolRun emit = Ppdtool(dir, "emit " + Quoted(ppd));
  EXPECT_EQ(emit.status, 0);
  EXPECT_NE(emit.out.find("%%Page: 1"), std::string::npos) << emit.out;
  EXPECT_EQ(emit.err, said);
  EXPECT_TRUE(fs::is_directory(dir.Path("Model.PBJ")));
}

// A cache file damaged after the sections the settings are built from: refused as a whole,
// said, compiled again and rewritten, so the dump equals a clean compile's.
TEST(PpdtoolDump, ADamagedCacheFileIsRefusedAndRewritten) {
  ScratchDir dir;
  const std::string ppd = dir.Write("Model.PPD", kSmallPpd);
  const std::string cache = dir.Path("Model.PBJ");
  const ToolRun clean = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(clean.status, 0);
  const std::string good = ReadText(cache);
  // A section's directory entry; its offset field is at +4 and its size at +8.
  const auto entry = [](uint32_t section) {
    return kCacheDirectoryOffset + kCacheDirectoryEntrySize * section;
  };
  const auto field = [&good](size_t at) {
    return LoadLE32(reinterpret_cast<const uint8_t*>(good.data()) + at);
  };
  const auto put = [](std::string& file, size_t at, uint32_t value) {
    StoreLE32(reinterpret_cast<uint8_t*>(file.data()) + at, value);
  };
  // Both sections must be non-empty, or cutting inside them and lengthening them would test
  // nothing.
  ASSERT_GT(field(entry(11) + 8), 0u);
  ASSERT_GT(field(entry(12) + 8), 0u);
  const struct {
    const char* name;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"cut inside section 12",
       [&](std::string& file) { file.resize(field(entry(12) + 4) + field(entry(12) + 8) / 2); }},
      {"section 11 past the end",
       [&](std::string& file) {
         // Points section 11 sixteen bytes past the end of the file.
         put(file, entry(11) + 4, static_cast<uint32_t>(good.size()) + 16);
       }},
      {"section 11 one byte too long",
       [&](std::string& file) { put(file, entry(11) + 8, field(entry(11) + 8) + 1); }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::string file = good;
    damage.apply(file);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << file;
    // The cache file's time is set to the PPD's, so only the damage can make the file refused.
    fs::last_write_time(cache, fs::last_write_time(ppd));  // current for the PPD
    const ToolRun run = Ppdtool(dir, "dump --json " + Quoted(ppd));
    EXPECT_EQ(run.status, 0);
    // Compared with == so that a difference does not print both dumps.
    EXPECT_TRUE(run.out == clean.out) << "the dumps differ";
    EXPECT_EQ(run.err.rfind(cache + ": warning: damaged settings cache, not used: ", 0), 0u)
        << run.err;
    // The rewritten cache file equals the clean one byte for byte.
    EXPECT_TRUE(ReadText(cache) == good) << "not rewritten";
    // The next run loads the rewritten file and says nothing.
    EXPECT_EQ(Ppdtool(dir, "dump --json " + Quoted(ppd)).err, "");
  }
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
  for (const uint32_t index : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12}) {
    EXPECT_NE(std::find(sections.begin(), sections.end(), index), sections.end()) << index;
  }

  // Returns the first feature with `keyword`, or a null json when there is none, which the
  // is_object check below catches.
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
  // The options keep the PPD's order, so index 1 is Letter.
  EXPECT_EQ(pageSize["options"][1], (json{{"name", "Letter"},
                                          {"translation", "US Letter"},
                                          {"invocation", "<</PageSize[612 792]>>setpagedevice"}}));
  const json copies = feature("Copies");
  EXPECT_EQ(copies["kind"], "integerRange");
  // The range's bounds and default are compared as numbers with a fraction.
  EXPECT_EQ(copies["min"], 1.0);
  EXPECT_EQ(copies["max"], 999.0);
  EXPECT_EQ(copies["default"], 1.0);
  const json account = feature("Account");
  EXPECT_EQ(account["kind"], "note");
  EXPECT_EQ(account["maxLength"], 32);
  // The note has no default text, and the dump gives null for it.
  EXPECT_TRUE(account["default"].is_null());

  // The *InputSlot constraint without an option was expanded per option; Lower's record is
  // expected in section 11.
  const json expectedRecord = {
      {"section", 11},
      {"key", "*InputSlot"},
      {"option", "Lower"},
      {"constrains", {{{"key", "*Duplex"}, {"option", "DuplexNoTumble"}}}}};
  EXPECT_NE(std::find(dump["constraints"].begin(), dump["constraints"].end(), expectedRecord),
            dump["constraints"].end())
      << dump["constraints"].dump(1);

  const ToolRun text = Ppdtool(dir, "dump " + Quoted(ppd));
  EXPECT_EQ(text.status, 0);
  // The text dump gives the language ID as four hexadecimal digits.
  EXPECT_NE(text.out.find("code page 932, language 0x0411 \"ja\""), std::string::npos);
  EXPECT_NE(text.out.find("\"*InputSlot\" \"Lower\" forbids \"*Duplex\" \"DuplexNoTumble\""),
            std::string::npos)
      << text.out;
  EXPECT_EQ(Ppdtool(dir, "dump " + Quoted(dir.Path("Missing.PPD"))).status, 1);
}

// Every corpus PPD: the dump of a fresh compile equals the dump a later process makes from
// the cache file.
class CorpusRoundTrip : public testing::TestWithParam<fs::path> {};

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code error;
  // With an error_code, a missing corpus directory gives no files rather than an exception.
  for (const auto& item : fs::directory_iterator(CORPUS_DIR, error)) {
    // Only files ending in lowercase ".ppd" are taken.
    if (item.path().extension() == ".ppd") files.push_back(item.path());
  }
  // Sorted, so the tests keep one order and one set of names from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    // Test names may hold only letters, digits and underscores, so every other character becomes
    // '_'.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

TEST_P(CorpusRoundTrip, DumpFromTheCacheFileEqualsTheCompiledOne) {
  ScratchDir dir;
  const std::string ppd = dir.Path(GetParam().filename().string());
  fs::copy_file(GetParam(), ppd);
  const ToolRun compiled = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(compiled.status, 0);
  const json dump = json::parse(compiled.out);
  EXPECT_FALSE(dump["features"].empty());

  // The first dump compiled and wrote the cache file; this run is expected to load it.
  EXPECT_EQ(HowLoaded(Ppdtool(dir, "compile " + Quoted(ppd)).out), "loaded");
  const ToolRun loaded = Ppdtool(dir, "dump --json " + Quoted(ppd));
  ASSERT_EQ(loaded.status, 0);
  // Compared with == so that a difference does not print both dumps.
  EXPECT_TRUE(loaded.out == compiled.out) << "the dumps differ";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, testing::ValuesIn(CorpusFiles()), TestName);
// With an empty corpus there are no parameters, which would otherwise be reported as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusRoundTrip);

}  // namespace
