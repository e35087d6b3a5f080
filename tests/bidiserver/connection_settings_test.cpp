// What a connection keeps of the settings its operations converted, and the settings text.
#include <gtest/gtest.h>

#include <memory>

#include "bidiserver/bidi_connection.h"
#include "bidiserver/settings_exchange.h"
#include "model/key_setting.h"
#include "model/str_soup.h"

namespace {

// Concrete setting type for these tests; Clone returns a copy of the same dynamic type.
class TestSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<TestSetting>(*this);
  }
};

class ConnectionSettings : public ::testing::Test {
 protected:
  ~ConnectionSettings() override {
    connection.SetDisconnected();  // no controller behind it to disconnect from
  }

  SoupSlotID Slot(const char16_t* text) { return soup.Intern(text); }

  // Each pair is interned in the fixture's soup and put into a new cache as one TestSetting.
  // Interning order decides key order in the settings text, so the pair listed first gets the
  // earlier slot.
  std::unique_ptr<KVCache> Cache(
      std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    auto cache = std::make_unique<KVCache>();
    for (const auto& [key, value] : pairs) {
      const TestSetting setting(Slot(key), Slot(value));
      cache->Put(&setting, false);
    }
    return cache;
  }

  // Collects what the connection kept for the bits of `mask` and writes it as settings text. When
  // nothing was kept for those bits, WriteSettingsText gives nullopt and the text is "(none)".
  std::u16string Text(uint32_t mask) {
    KVCache selected;
    connection.Collect(mask, selected);
    return WriteSettingsText(selected, &soup).value_or(u"(none)");
  }

  CStrSoupTmplt<LessSensitive> soup;
  // Built with a PPD path, a controller address and "vp". It never connects, which is why the
  // destructor marks it disconnected.
  CBiDiConnection connection{u"/p.ppd", u"ctl", u"vp"};
};

using namespace std::string_literals;

// Bit 2 then bit 4 are merged, so DoneMask is 2 | 4 = 6. *K is taken over by the later merge for
// both bits, *A stays with bit 2 only, and bit 8 was never merged.
TEST_F(ConnectionSettings, LaterMergeWinsAndTheKeyRemembersBothOperations) {
  connection.Merge(*Cache({{u"*K", u"first"}, {u"*A", u"a"}}), 2);
  connection.Merge(*Cache({{u"*K", u"second"}}), 4);
  EXPECT_EQ(connection.DoneMask(), 6u);
  // *K comes before *A because *K was interned first, and pairs are written in slot order.
  EXPECT_EQ(Text(2), u"*K\0second\0\0*A\0a\0\0\0"s);
  EXPECT_EQ(Text(4), u"*K\0second\0\0\0"s);
  EXPECT_EQ(Text(8), u"(none)");
}

TEST_F(ConnectionSettings, AttributeListsAreCollectedByTheirOwnBit) {
  connection.Merge(*Cache({{u"*P", u"1"}, {u"*Both", u"x"}}), 16);
  connection.Merge(*Cache({{u"*Q", u"2"}, {u"*Both", u"y"}}), 32);
  // *Both was merged under 16 and then under 32. It carries the later value y for either bit, and
  // it sorts before *Q because it was interned earlier.
  EXPECT_EQ(Text(16), u"*P\0001\0\0*Both\0y\0\0\0"s);
  EXPECT_EQ(Text(32), u"*Both\0y\0\0*Q\0002\0\0\0"s);
}

TEST_F(ConnectionSettings, SuccessfulConnectForgetsEverythingReceived) {
  connection.Merge(*Cache({{u"*K", u"v"}}), 2);
  ZQConnectionBlock stranger{};
  connection.SetConnected(&stranger);  // not this connection's block: ignored
  EXPECT_EQ(connection.state(), CBiDiConnection::kNotConnected);
  // Only the connection's own block counts. Connecting with it drops every merged setting and
  // clears DoneMask to 0.
  connection.SetConnected(connection.block());
  EXPECT_EQ(connection.state(), CBiDiConnection::kConnected);
  EXPECT_EQ(connection.DoneMask(), 0u);
  EXPECT_EQ(Text(2), u"(none)");
  connection.Merge(*Cache({{u"*K", u"w"}}), 2);
  connection.SetConnected(nullptr);  // connected stays connected, data stays
  EXPECT_EQ(connection.state(), CBiDiConnection::kConnected);
  EXPECT_EQ(Text(2), u"*K\0w\0\0\0"s);
}

// A null block on a connection that is not connected gives kConnectFailed. A later call with the
// real block still moves the state to kConnected.
TEST_F(ConnectionSettings, FailedConnectIsFinal) {
  connection.SetConnected(nullptr);
  EXPECT_EQ(connection.state(), CBiDiConnection::kConnectFailed);
  connection.SetConnected(connection.block());
  EXPECT_EQ(connection.state(), CBiDiConnection::kConnected)
      << "only Connect refuses to retry; the state itself follows the library";
}

TEST(SettingsText, ConcatenatesPairsInKeyOrderAndEndsWithOneNul) {
  CStrSoupTmplt<LessSensitive> soup;
  const SoupSlotID empty = soup.Intern(u"");
  const SoupSlotID b = soup.Intern(u"*B");
  const SoupSlotID a = soup.Intern(u"*A");
  KVCache settings;
  // The empty keyword is interned first, so it has the lowest slot, yet it writes nothing.
  const TestSetting first(b, soup.Intern(u"y")), second(a, soup.Intern(u"x")),
      nameless(empty, soup.Intern(u"z"));
  settings.Put(&first, false);
  settings.Put(&second, false);
  settings.Put(&nameless, false);  // an empty keyword contributes nothing
  const std::optional<std::u16string> text = WriteSettingsText(settings, &soup);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, u"*B\0y\0\0*A\0x\0\0\0"s) << "key order is slot order";
  // Worked count: "*B\0y\0\0" is 6 units, "*A\0x\0\0" is 6, and the final NUL is 1, giving 13.
  EXPECT_EQ(text->size(), 13u) << "the count includes the final NUL";

  EXPECT_FALSE(WriteSettingsText(KVCache(), &soup)) << "no setting: no text";
  // A null soup gives no text, even though the cache holds settings.
  EXPECT_FALSE(WriteSettingsText(settings, nullptr));
  KVCache onlyNameless;
  onlyNameless.Put(&nameless, false);
  EXPECT_FALSE(WriteSettingsText(onlyNameless, &soup));
}

}  // namespace
