// The simulated controller's description.
#include "sim/sim_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(SimConfig, ReadsEveryPart) {
  std::string error;
  const zqsim::Config config = zqsim::ParseConfig(R"({
    "controllers": {"a": {"connect": false, "features": [["Media Type", "Plain"]],
                          "installables": [["Tray", "True"]], "multipleDefaults": [["X", "1"]],
                          "attributes": {"vp": [[["P", "1"]], [["Q", "2"]]]},
                          "emailReady": true, "ppd": "/p.ppd"}},
    "discovery": {"text": "h\u00e9", "utf8Bom": true},
    "delayMs": {"ZQServerConnect": 5}, "fail": ["ZQServerGetPPD"], "calls": "/c.log"})",
                                                  &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(config.controllers.count(u"a"), 1u);
  const zqsim::Controller& a = config.controllers.at(u"a");
  EXPECT_FALSE(a.connect);
  EXPECT_EQ(a.features, (zqsim::ItemList{{u"Media Type", u"Plain"}}));
  EXPECT_EQ(a.installables, (zqsim::ItemList{{u"Tray", u"True"}}));
  EXPECT_EQ(a.multipleDefaults, (zqsim::ItemList{{u"X", u"1"}}));
  // Each attribute maps to a pair of item lists, taken from its two inner arrays.
  EXPECT_EQ(a.attributes.at(u"vp").first, (zqsim::ItemList{{u"P", u"1"}}));
  EXPECT_EQ(a.attributes.at(u"vp").second, (zqsim::ItemList{{u"Q", u"2"}}));
  EXPECT_TRUE(a.emailReady);
  EXPECT_EQ(a.ppd, "/p.ppd");
  EXPECT_EQ(config.discoveryText, u"h\u00e9");
  EXPECT_TRUE(config.discoveryUtf8Bom);
  EXPECT_EQ(config.delayMs.at("ZQServerConnect"), 5u);
  EXPECT_EQ(config.fail.count("ZQServerGetPPD"), 1u);
  EXPECT_EQ(config.callsPath, "/c.log");
}

TEST(SimConfig, MalformedDescriptionsGiveNoController) {
  // Empty text, a top-level array, a number where a flag is expected, and an unclosed object.
  for (const char* text : {"", "[1]", "{\"controllers\": {\"a\": {\"connect\": 3}}}", "{"}) {
    std::string error;
    const zqsim::Config config = zqsim::ParseConfig(text, &error);
    // One bad field drops every controller, not just the one it belongs to.
    EXPECT_TRUE(config.controllers.empty()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  // A file that cannot be read is reported through the error text too.
  EXPECT_TRUE(zqsim::LoadConfig("/nonexistent/description.json", &error).controllers.empty());
  EXPECT_FALSE(error.empty());
}

TEST(SimConfig, ItemsMustBeListsOfPairs) {
  for (const char* items :
       {R"([["K"]])", R"([["K", 1]])", R"(["x"])", R"([["K", "V", "W"]])", R"({"K": "V"})"}) {
    std::string error;
    const zqsim::Config config = zqsim::ParseConfig(
        std::string(R"({"controllers": {"a": {"features": )") + items + "}}}", &error);
    EXPECT_TRUE(config.controllers.empty()) << items;
    EXPECT_FALSE(error.empty()) << items;
  }
}

TEST(SimConfig, RelativePathsFollowTheDescription) {
  char pattern[] = "/tmp/zqsim-config-XXXXXX";
  // mkdtemp fills in the X's of pattern, so each run gets a directory of its own.
  const std::string directory = ::mkdtemp(pattern);
  const std::string path = directory + "/controller.json";
  std::ofstream(path) << R"({"controllers": {"a": {"ppd": "printer.ppd"}, "b": {"ppd": "/abs.ppd"}},
                             "calls": "calls.log"})";
  // A null error pointer is accepted.
  const zqsim::Config config = zqsim::LoadConfig(path, nullptr);
  // Relative paths are resolved against the description's directory, and absolute ones are kept as
  // they are.
  EXPECT_EQ(config.controllers.at(u"a").ppd, directory + "/printer.ppd");
  EXPECT_EQ(config.controllers.at(u"b").ppd, "/abs.ppd");
  EXPECT_EQ(config.callsPath, directory + "/calls.log");
  // The scratch directory is removed only when no fatal failure ended the test earlier.
  std::filesystem::remove_all(directory);
}
