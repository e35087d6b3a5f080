// The settings exchange through the real server: controller items become settings of the
// connection's PPD and come back to the client as settings text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/bidiserver/server_harness.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using Pairs = std::map<std::u16string, std::u16string>;

namespace {

// The name/value pairs of a settings text; empty when the procedure returned 0.
Pairs Parse(const bidi::rpc::WideText& reply) {
  Pairs pairs;
  // Any result other than 1 yields no pairs, so a failed request compares equal to an empty map.
  if (reply.result != 1) return pairs;
  const std::u16string text = Units(reply);
  // The count covers every unit, the final NUL included.
  EXPECT_EQ(static_cast<size_t>(reply.count), text.size());
  EXPECT_EQ(text.back(), u'\0');
  size_t position = 0;
  // Reads up to the next NUL and moves past it. The empty parts it reads are the NUL that ends
  // each pair and the one that ends the text.
  auto next = [&] {
    const size_t end = text.find(u'\0', position);
    std::u16string part = text.substr(position, end - position);
    position = end + 1;
    return part;
  };
  while (position < text.size()) {
    const std::u16string name = next();
    // Tracing "*K\0v\0\0\0": this reads *K and v, then two empty names that are skipped, and then
    // the position reaches the size of 7.
    if (name.empty()) continue;
    const std::u16string value = next();
    EXPECT_EQ(pairs.count(name), 0u) << "one setting per keyword";
    pairs[name] = value;
  }
  return pairs;
}

class Exchange : public ::testing::Test {
 protected:
  // A server whose controller "ctl" reports `report`, for a driver on the sample PPD.
  void Start(const nlohmann::json& report) {
    // The description names only the controller "ctl", so any other address has nothing behind it.
    nlohmann::json description = {{"controllers", {{"ctl", report}}}};
    harness = std::make_unique<ServerHarness>(description);
    ppd = harness->directory() + "/printer.ppd";
    // The sample PPD is copied into the harness directory, so each test reads a file of its own.
    fs::copy_file(SAMPLE_PPD, ppd);
    ASSERT_TRUE(harness->Start());
    client = harness->Connect();
    handle = client->Open(ppd, "ctl", "vp");
  }

  bidi::rpc::WideText Get(int32_t mask) {
    bidi::rpc::WideText reply;
    (*client)->BiDiGetSettings(reply, handle, mask);
    return reply;
  }

  // The client is dropped before the harness, so it has released the server before the harness is
  // destroyed.
  void TearDown() override {
    client.reset();
    harness.reset();
  }

  std::unique_ptr<ServerHarness> harness;
  std::unique_ptr<Client> client;
  std::string ppd;
  int64_t handle = 0;
};

}  // namespace

TEST_F(Exchange, ConfigurationItemsBecomeSettingsOfTheDriver) {
  Start({{"features", Items({{"Media Type", "Labels"},  // matched as *MediaType
                             {"Finisher", "Staple"},    // the PPD has no *Finisher: dropped
                             {"Duplex", "Sideways"},    // not an option of *Duplex: refused
                             {"Resolution", "1200dpi"}})},
         {"installables", Items({{"OptionTray3", "True"}})}});
  EXPECT_EQ(Parse(Get(2)), (Pairs{{u"*MediaType", u"Labels"},
                                  {u"*Resolution", u"1200dpi"},
                                  {u"*OptionTray3", u"True"}}));
}

// Installables are merged after features, so for InstalledMemory the installable value replaces
// the feature value.
TEST_F(Exchange, InstallablesReplaceFeaturesOfTheSameKeyword) {
  Start({{"features", Items({{"InstalledMemory", "512MB"}, {"Duplex", "DuplexTumble"}})},
         {"installables", Items({{"InstalledMemory", "1024MB"}})}});
  EXPECT_EQ(Parse(Get(2)),
            (Pairs{{u"*InstalledMemory", u"1024MB"}, {u"*Duplex", u"DuplexTumble"}}));
}

TEST_F(Exchange, EmailReadinessRecord) {
  Start({{"emailReady", true}});
  const bidi::rpc::WideText reply = Get(4);
  ASSERT_EQ(reply.result, 1);
  EXPECT_EQ(Units(reply), u"*BIDI_EmailReady\0Yes\0\0\0"s);
  // Worked count: "*BIDI_EmailReady" is 16 units plus its NUL, "Yes" is 3 plus its NUL, then the
  // pair's NUL and the final NUL: 17 + 4 + 1 + 1 = 23.
  EXPECT_EQ(reply.count, 23);
}

TEST_F(Exchange, EmailNotReady) {
  Start({{"emailReady", false}});
  EXPECT_EQ(Parse(Get(4)), (Pairs{{u"*BIDI_EmailReady", u"No"}}));
}

TEST_F(Exchange, MultipleDefaultsCarryTheDriversLdapDefaults) {
  Start({{"multipleDefaults", Items({{"InputSlot", "Tray2"}})}});
  // Only InputSlot was reported; the three LDAP keywords still appear, with the values the test
  // expects when none is reported.
  EXPECT_EQ(Parse(Get(8)), (Pairs{{u"*InputSlot", u"Tray2"},
                                  {u"*LDAP_server", u"None"},
                                  {u"*LDAP_port", u"389"},
                                  {u"*LDAP_enable", u"False"}}));
}

TEST_F(Exchange, ReportedLdapValuesReplaceTheDefaults) {
  Start({{"multipleDefaults", Items({{"LDAP_port", "636"}, {"LDAP_enable", "True"}})}});
  EXPECT_EQ(
      Parse(Get(8)),
      (Pairs{{u"*LDAP_server", u"None"}, {u"*LDAP_port", u"636"}, {u"*LDAP_enable", u"True"}}));
}

TEST_F(Exchange, AttributeListsByTheirOwnBit) {
  Start({{"attributes",
          {{"vp", nlohmann::json::array(
                      {Items({{"PageSize", "Letter"}, {"Resolution", "1200dpi"}}),
                       Items({{"MediaType", "Transparency"}, {"Resolution", "600dpi"}})})}}}});
  // The second list is merged last: a keyword in both carries its value for either bit.
  EXPECT_EQ(Parse(Get(16)), (Pairs{{u"*PageSize", u"Letter"}, {u"*Resolution", u"600dpi"}}));
  EXPECT_EQ(Parse(Get(32)), (Pairs{{u"*MediaType", u"Transparency"}, {u"*Resolution", u"600dpi"}}));
  EXPECT_EQ(harness->CountCalls("ZQServerGetVPAttributes\tvp"), 1)
      << "mask 32 found its bit done by the first request";
  // 48 is 16 | 32, so the result is the union of both lists: three distinct keywords.
  EXPECT_EQ(Parse(Get(48)).size(), 3u);
}

TEST_F(Exchange, OperationsWithoutDriverSettingsCountAsDoneWithNoData) {
  Start({{"features", Items({{"Duplex", "DuplexTumble"}})}});
  // This path points at a PPD that does not exist, so the reported items cannot become settings.
  const int64_t elsewhere = client->Open(harness->directory() + "/missing.ppd", "ctl");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, elsewhere, 2);
  // The Get succeeded and was freed, yet with no settings the reply is 0.
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ(harness->CountCalls("ZQServerFreeFeaturesList"), 1);
  (*client)->BiDiGetSettings(reply, elsewhere, 2);  // done: not fetched again
  EXPECT_EQ(harness->CountCalls("ZQServerGetFeaturesList"), 1);
}

TEST_F(Exchange, ControllerDataFromARealPrinterDescription) {
  const fs::path corpus = fs::path(SHARED_CORPUS);
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no PPD corpus beside the repository";
  // The first corpus PPD with a media type choice other than its default.
  const std::regex option(R"(^\*MediaType ([^/:\s]+)[/:])");
  std::string chosen, mediaType;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream file(entry.path());
    std::string defaultType;
    for (std::string line; std::getline(file, line);) {
      std::smatch match;
      // 19 is the length of "*DefaultMediaType: ", so the rest of the line is the default choice.
      if (line.rfind("*DefaultMediaType: ", 0) == 0) defaultType = line.substr(19);
      // An option is only taken once a default has been seen, so options listed before the default
      // line are passed over.
      if (std::regex_search(line, match, option) && match[1] != defaultType &&
          !defaultType.empty()) {
        mediaType = match[1];
        break;
      }
    }
    if (!mediaType.empty()) {
      chosen = entry.path().string();
      break;
    }
  }
  ASSERT_FALSE(chosen.empty());
  Start({{"features", Items({{"Media Type", mediaType}, {"No Such Feature", "x"}})}});
  // The PPD is copied only after the open. The test depends on it being read at the Get, not when
  // the connection is opened.
  const int64_t printer = client->Open(harness->directory() + "/corpus.ppd", "ctl");
  fs::copy_file(chosen, harness->directory() + "/corpus.ppd");
  bidi::rpc::WideText reply;
  (*client)->BiDiGetSettings(reply, printer, 2);
  // Each byte of the keyword is widened to one UTF-16 unit.
  const std::u16string expected(mediaType.begin(), mediaType.end());
  EXPECT_EQ(Parse(reply), (Pairs{{u"*MediaType", expected}})) << chosen;
}
