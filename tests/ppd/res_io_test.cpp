// The resource plug-in over a language module, and the extensions PPD it serves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/pe_resources.h"
#include "ppd/ppd_settings.h"
#include "ppd/res_io_plugin.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::ScratchDir;
using ppd_test::U;
using ppd_test::Utf8;

// Path of the language module named by the build in EXTENSIONS_MODULE, as UTF-16 for the plug-in
// constructors.
const std::u16string kModule = U(EXTENSIONS_MODULE);

// Reads until Read returns 0, in 7-byte chunks so reads end inside and across lines; returns
// everything from the current position on.
std::string ReadAll(CBaseIOPlugIn& plugIn) {
  std::string bytes;
  char chunk[7];
  while (const uint32_t n = plugIn.Read(chunk, sizeof chunk)) bytes.append(chunk, n);
  return bytes;
}

// Write and read-write opens are refused, and Write fails after a read open. A second Open fails
// and closes the plug-in, so the Read after it gets nothing and ReachedEnd stays false.
TEST(ResIOPlugIn, OpensForReadingOnly) {
  CResIOPlugIn plugIn(kModule, nullptr, u"PPD", u"EXTRA", 0x409);
  EXPECT_EQ(plugIn.Open(kOpenWrite), 0);
  EXPECT_EQ(plugIn.Open(kOpenReadWrite), 0);
  ASSERT_EQ(plugIn.Open(kOpenRead), 1);
  EXPECT_EQ(plugIn.Write("x", 1), 0u);
  EXPECT_EQ(plugIn.Open(kOpenRead), 0);  // already open: fails and closes
  char byte;
  EXPECT_EQ(plugIn.Read(&byte, 1), 0u);
  EXPECT_FALSE(plugIn.ReachedEnd());
}

// After reading to the end, Seek(11) skips the 11 bytes of "*bidiExtra:" and the rest reads again.
// Seeking past the 25-byte resource fails, as does any seek once the plug-in is closed.
TEST(ResIOPlugIn, ReadsSeeksAndReportsTheEnd) {
  CResIOPlugIn plugIn(kModule, nullptr, u"PPD", u"EXTRA", 0x409);
  ASSERT_EQ(plugIn.Open(kOpenRead), 1);
  EXPECT_EQ(ReadAll(plugIn), "*bidiExtra: fromInclude\r\n");
  EXPECT_TRUE(plugIn.ReachedEnd());
  ASSERT_EQ(plugIn.Seek(11), 1);
  EXPECT_EQ(ReadAll(plugIn), " fromInclude\r\n");
  EXPECT_EQ(plugIn.Seek(1000), 0);
  EXPECT_EQ(plugIn.Close(), 1);
  EXPECT_EQ(plugIn.Seek(0), 0);
}

// 0x409 and 0x411 are the Windows language ids for US English and Japanese. A resource missing in
// the requested language is served in another, and language 0 still finds one.
TEST(ResIOPlugIn, PicksTheLanguageAndFallsBackToAnother) {
  const struct {
    std::u16string name;
    uint16_t language;
    std::string start;
  } cases[] = {
      {u"IDR_PPDEXTENSIONS", 0x409, "*% English"},
      {u"IDR_PPDEXTENSIONS", 0x411, "*% Japanese"},
      {u"idr_ppdextensions", 0x411, "*% Japanese"},  // names compare as Windows does
      {u"EXTRA", 0x411, "*bidiExtra"},               // present only in English
      {u"EXTRA", 0, "*bidiExtra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name) + " " + std::to_string(c.language));
    CResIOPlugIn plugIn(kModule, nullptr, u"PPD", c.name, c.language);
    ASSERT_EQ(plugIn.Open(kOpenRead), 1);
    EXPECT_EQ(ReadAll(plugIn).substr(0, c.start.size()), c.start);
  }
}

// Open fails for a resource or type the module lacks, an empty resource name, a module path that
// does not exist, and an empty path with no module handed in.
TEST(ResIOPlugIn, WhatCannotBeOpened) {
  const struct {
    const char* name;
    std::u16string modulePath, type, resource;
  } cases[] = {
      {"missing resource", kModule, u"PPD", u"NOTTHERE"},
      {"missing type", kModule, u"RCDATA", u"EXTRA"},
      {"no name", kModule, u"PPD", u""},
      {"missing module", u"/nonexistent/x.LAN", u"PPD", u"EXTRA"},
      {"no module at all", u"", u"PPD", u"EXTRA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CResIOPlugIn plugIn(c.modulePath, nullptr, c.type, c.resource, 0x409);
    EXPECT_EQ(plugIn.Open(kOpenRead), 0);
  }
}

// Here the module is handed in instead of a path. Each round opens the plug-in and a sibling made
// by CreateInstance for another resource and language over the same module, then destroys both.
// The second round and the lookup after the loop would touch freed memory if either plug-in had
// released the module.
TEST(ResIOPlugIn, AModuleHandedInIsNeverFreed) {
  const auto module = platform::PeImage::Open(EXTENSIONS_MODULE);
  ASSERT_NE(module, nullptr);
  for (int round = 0; round < 2; ++round) {
    CResIOPlugIn plugIn(u"", module.get(), u"PPD", u"EXTRA", 0x409);
    ASSERT_EQ(plugIn.Open(kOpenRead), 1);
    const auto sibling = plugIn.CreateInstance(u"IDR_PPDEXTENSIONS", 0x411);
    ASSERT_NE(sibling, nullptr);
    ASSERT_EQ(sibling->Open(kOpenRead), 1);
    EXPECT_EQ(ReadAll(*sibling).substr(0, 11), "*% Japanese");
  }
  // Still ours and intact after the plug-ins are gone (ASan reports any use after free).
  EXPECT_TRUE(
      module->FindAnyLanguage(std::u16string(u"PPD"), std::u16string(u"EXTRA")).has_value());
}

// The second load of a compile: the extensions PPD of the language module, read in the
// language the main PPD chose, its "*Include" served by the same module.
TEST(ExtensionsPPD, FollowsTheMainPPDInItsLanguage) {
  const struct {
    const char* name;
    std::string languageLine;
    std::string city;
  } cases[] = {
      {"Japanese PPD", "*LanguageVersion: Japanese\n", "\u6771\u4eac"},
      {"PPD without language", "", "Tokyo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string ppd =
        dir.Write("main.ppd", "*NickName: \"Main\"\n" + c.languageLine + "*PageSize A4: \"a\"\n");
    // This plug-in names no resource and language 0. The second LoadSource supplies the resource
    // name, and the city's translation below shows which language was served.
    const CResIOPlugIn module(kModule, nullptr, u"PPD", u"", 0);
    CPPDSettings settings;
    ASSERT_EQ(settings.LoadSource(U(ppd)), 1);
    ASSERT_EQ(settings.LoadSource(u"IDR_PPDEXTENSIONS", &module), 1);

    std::vector<std::string> keywords;
    std::vector<int> errors;
    for (const auto& s : settings.statements) {
      keywords.push_back(Utf8(s->rawKeyword));
      errors.push_back(s->error);
    }
    std::vector<std::string> expectedKeywords = {"*NickName", "*PageSize", "*NickName", "*bidiCity",
                                                 "*bidiExtra"};
    // The extensions add a second *NickName, which marks both. Where the PPD has a
    // *LanguageVersion, that statement is marked 1 as well.
    std::vector<int> expectedErrors = {1, 0, 1, 0, 0};
    if (!c.languageLine.empty()) {
      expectedKeywords.insert(expectedKeywords.begin() + 1, "*LanguageVersion");
      expectedErrors.insert(expectedErrors.begin() + 1, 1);
    }
    EXPECT_EQ(keywords, expectedKeywords);
    EXPECT_EQ(errors, expectedErrors);
    // *bidiCity is second from last, just before *bidiExtra.
    const auto& city = settings.statements[settings.statements.size() - 2];
    EXPECT_EQ(Utf8(city->optionTranslation), c.city);
  }
}

}  // namespace

namespace {

// Reads the whole file as raw bytes.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs ppdtool through the shell, with every path in single quotes, and reads its JSON. The five
// statements are *LanguageVersion and *NickName from the PPD followed by the three from the
// extensions, with the city in Japanese.
TEST(ExtensionsPPD, PpdtoolParsesThemAfterThePPD) {
  ScratchDir dir;
  const std::string ppd = dir.Write("main.ppd", "*LanguageVersion: Japanese\n*NickName: \"M\"\n");
  const std::string output = dir.Path("out.json");
  const std::string command = std::string("'") + PPDTOOL_PATH + "' parse '" + ppd +
                              "' --json --extensions '" + EXTENSIONS_MODULE + "' > '" + output +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto json = nlohmann::json::parse(ReadText(output));
  const auto& statements = json.at("statements");
  ASSERT_EQ(statements.size(), 5u);
  EXPECT_EQ(statements[3]["optionTranslation"], "\u6771\u4eac");
  EXPECT_EQ(statements[4]["rawKeyword"], "*bidiExtra");
  EXPECT_EQ(statements[1]["error"], 1);  // the PPD's *NickName, repeated by the extensions
}

}  // namespace
