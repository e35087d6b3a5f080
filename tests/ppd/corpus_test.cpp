// Real PPD files: each parses and groups, and ppdtool prints each as valid JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ppd/ppd_settings.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::ScratchDir;
using ppd_test::U;

// The error_code overload leaves the loop empty when the directory is missing, and the macro below
// then lets the suite have no instances.
std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(CORPUS_DIR, error)) {
    if (item.path().extension() == ".ppd") files.push_back(item.path());
  }
  // Sorting keeps the order and names of the tests stable whatever order the directory lists files
  // in.
  std::sort(files.begin(), files.end());
  return files;
}

// Single quotes make the shell treat each path, spaces included, as one word.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One test per corpus file, so that CTest can run them side by side.
class Corpus : public testing::TestWithParam<std::filesystem::path> {};

// Test names may hold only letters, digits and underscores; the stem "hp-laser.2" of
// "hp-laser.2.ppd" becomes "hp_laser_2".
std::string TestName(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

TEST_P(Corpus, ParsesAndGroups) {
  CPPDSettings settings;
  // LoadSource and Group both return 1 on success.
  ASSERT_EQ(settings.LoadSource(U(GetParam().string())), 1);
  ASSERT_EQ(settings.Group(), 1);
  // More than 50 statements rules out a real file that loaded almost empty.
  EXPECT_GT(settings.statements.size(), 50u);
  // Every PPD describes its page sizes as a feature of its own.
  bool pageSize = false;
  for (const auto& bucket : settings.buckets) {
    for (const auto& entry : bucket) {
      // The |= keeps the flag set once any *PageSize entry with options has been seen.
      pageSize |= entry->name == u"*PageSize" && !entry->options.empty();
    }
  }
  EXPECT_TRUE(pageSize);
  // Bucket 0 must stay empty for every real file.
  EXPECT_TRUE(settings.buckets[0].empty());
}

TEST_P(Corpus, PpdtoolPrintsValidJson) {
  ScratchDir dir;
  const std::string output = dir.Path("out.json");
  const std::string command = Quoted(PPDTOOL_PATH) + " parse --json " +
                              Quoted(GetParam().string()) + " > " + Quoted(output);
  // system returns 0 only when the shell ran ppdtool and it exited with 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // A null callback with exceptions turned off makes malformed input give a discarded value
  // instead of throwing.
  const auto json = nlohmann::json::parse(ReadFile(output), nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  CPPDSettings settings;
  // The file is parsed again in this process so the JSON counts can be compared with the library's
  // own results.
  settings.LoadSource(U(GetParam().string()));
  settings.Group();
  EXPECT_EQ(json.at("statements").size(), settings.statements.size());
  // buckets always holds kBucketCount arrays, empty ones included.
  EXPECT_EQ(json.at("buckets").size(), kBucketCount);
  EXPECT_EQ(json.at("codePage"), settings.codePage);
  EXPECT_EQ(json.at("languageCode"), ppd_test::Utf8(settings.languageCode));
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(CorpusFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

TEST(Ppdtool, ParseOutput) {
  ScratchDir dir;
  // *LanguageVersion: Japanese selects code page 932, so the translation bytes after the slash are
  // converted from that code page into the UTF-16 text checked below.
  const std::string ppd = dir.Write("tool.ppd",
                                    "*LanguageVersion: Japanese\n"
                                    "*OpenUI *PageSize/\x83\x79\x81\x5B\x83\x57: PickOne\n"
                                    "*DefaultPageSize: A4\n"
                                    "*PageSize A4: \"a4\"\n"
                                    "*PageSize None: \"\"\n"
                                    "*CloseUI: *PageSize\n"
                                    "*Unknown: 1\n");
  const std::string output = dir.Path("out.json");
  ASSERT_EQ(
      std::system(
          (Quoted(PPDTOOL_PATH) + " parse " + Quoted(ppd) + " --json > " + Quoted(output)).c_str()),
      0);
  const auto json = nlohmann::json::parse(ReadFile(output));
  // Code page 932, language 0x411 and code "ja" all follow from the Japanese language version.
  EXPECT_EQ(json["codePage"], 932);
  EXPECT_EQ(json["language"], 0x411);
  EXPECT_EQ(json["languageCode"], "ja");
  const auto& statements = json["statements"];
  ASSERT_EQ(statements.size(), 7u);
  EXPECT_EQ(statements[1]["optionTranslation"], "\u30da\u30fc\u30b8");
  EXPECT_EQ(statements[1]["keywordId"], 2);
  // The *Unknown statement, the seventh, has no keyword id, so JSON shows null.
  EXPECT_TRUE(statements[6]["keywordId"].is_null());
  for (const char* field :
       {"rawKeyword", "keyword", "option", "optionTranslation", "value", "valueTranslation",
        "valueForm", "modifier", "group", "error", "position", "valueCount"}) {
    // Every statement object carries all of these fields, and the first one is checked for each.
    EXPECT_TRUE(statements[0].contains(field)) << field;
  }
  // The top-level *PageSize block is the first entry of bucket 5.
  const auto& pageSize = json["buckets"][5][0];
  EXPECT_EQ(pageSize["name"], "*PageSize");
  EXPECT_EQ(pageSize["kind"], 0);
  EXPECT_EQ(pageSize["options"], nlohmann::json({"A4", "None"}));
  EXPECT_EQ(pageSize["default"], "A4");
  // The option named None is picked as the feature's none option.
  EXPECT_EQ(pageSize["noneOption"], "None");
  EXPECT_EQ(pageSize["query"], false);
  EXPECT_EQ(pageSize["valued"], 1);
  EXPECT_EQ(pageSize["params"], 0);
  // The second entry of bucket 1 has no default, so JSON shows null.
  EXPECT_TRUE(json["buckets"][1][1]["default"].is_null());  // *Unknown

  // Text form, help and failures.
  const std::string text = dir.Path("out.txt");
  ASSERT_EQ(
      std::system((Quoted(PPDTOOL_PATH) + " parse " + Quoted(ppd) + " > " + Quoted(text)).c_str()),
      0);
  const std::string shown = ReadFile(text);
  EXPECT_NE(shown.find("code page 932, language 0x0411 (ja)"), std::string::npos);
  EXPECT_NE(shown.find("options: A4 None"), std::string::npos);
  // Both output streams go to /dev/null so that runs meant to fail leave nothing in the test log.
  const std::string quiet = " > /dev/null 2>&1";
  EXPECT_EQ(std::system((Quoted(PPDTOOL_PATH) + " parse --help" + quiet).c_str()), 0);
  EXPECT_EQ(std::system((Quoted(PPDTOOL_PATH) + " --help" + quiet).c_str()), 0);
  // Each of the following runs must fail: a missing file, no file at all, an unknown flag, a
  // missing extensions file, and an unknown command.
  EXPECT_NE(std::system((Quoted(PPDTOOL_PATH) + " parse /nonexistent.ppd" + quiet).c_str()), 0);
  EXPECT_NE(std::system((Quoted(PPDTOOL_PATH) + " parse" + quiet).c_str()), 0);
  EXPECT_NE(
      std::system((Quoted(PPDTOOL_PATH) + " parse " + Quoted(ppd) + " --bogus" + quiet).c_str()),
      0);
  EXPECT_NE(std::system((Quoted(PPDTOOL_PATH) + " parse " + Quoted(ppd) +
                         " --extensions /nonexistent.LAN" + quiet)
                            .c_str()),
            0);
  EXPECT_NE(std::system((Quoted(PPDTOOL_PATH) + " frobnicate" + quiet).c_str()), 0);
}

}  // namespace
