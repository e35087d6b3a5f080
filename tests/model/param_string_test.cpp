/*
 * Tests ParseParamString and the lazy parameter maps of CKeyData and COptData. The parser splits
 * text at '|' into names, each with an optional value after a '"'. It interns the names into the
 * soup and empties the map before filling it. On rejection it leaves the map empty. HasParam
 * parses the record's parameter slot on first use with a soup and keeps the map for later calls.
 */
#include "model/param_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/key_data.h"
#include "model/opt_data.h"
#include "model/str_soup.h"
#include "tests/model/test_support.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;
using Entries = std::vector<std::pair<std::u16string, std::u16string>>;

// ParamMap is keyed by slot, so entries come out in the order their names were first interned.
Entries Named(const CBaseSoup& soup, const ParamMap& map) {
  Entries entries;
  for (const auto& [name, value] : map) entries.emplace_back(soup.GetString(name), value);
  return entries;
}

TEST(ParamString, Cases) {
  struct Case {
    const char16_t* text;
    bool parsed;
    Entries entries;  // in slot order, which is the order names were first interned
  };
  const Case cases[] = {
      {u"NoMin|NoSetupTxt", true, {{u"NoMin", u""}, {u"NoSetupTxt", u""}}},
      {u" UTF8 ", true, {{u"UTF8", u""}}},
      {u"\tNoMin |\tUTF8\t", true, {{u"NoMin", u""}, {u"UTF8", u""}}},
      {u"NoMin NoSetupTxt", false, {}},
      {u"Name\"Value\"", false, {}},
      {u"NoMin|Name\"Value\"", false, {}},
      {u"Name\"Value", true, {{u"Name", u"Value"}}},
      {u"Name\"", true, {{u"Name", u""}}},
      {u":UTF8", true, {{u"UTF8", u""}}},
      {u"::\r\nUTF8", true, {{u"UTF8", u""}}},
      {u"NoMin|", true, {{u"NoMin", u""}, {u"", u""}}},
      {u"A\"1|A\"2", true, {{u"A", u"2"}}},
      {u"Na\rme", false, {}},
      {u"A\"x y", false, {}},
      {u"NoMin||UTF8", true, {{u"NoMin", u""}, {u"", u""}, {u"UTF8", u""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Soup soup;
    ParamMap map;
    // A stale entry is placed first. No case expects it back, so each parse empties the map,
    // including parses that fail.
    map.emplace(soup.Intern(u"stale"), std::u16string(u"x"));
    EXPECT_EQ(ParseParamString(soup, c.text, map), c.parsed);
    EXPECT_EQ(Named(soup, map), c.entries);
  }
}

TEST(ParamString, RecordsParseOnFirstUseAndKeepTheMap) {
  Soup soup;
  const SoupSlotID params = soup.Intern(u"NoMin|NoSetupTxt");
  const SoupSlotID noMin = soup.Intern(u"NoMin");
  const SoupSlotID noSetup = soup.Intern(u"NoSetupTxt");
  const SoupSlotID utf8 = soup.Intern(u"UTF8");

  CKeyData key(soup.Intern(u"*Key"), soup.Intern(u"*Key"), params);
  // Without a soup the text cannot be read, so no map is built and the answer is false.
  EXPECT_FALSE(key.HasParam(nullptr, noMin));  // no soup, no map yet
  EXPECT_EQ(key.params, nullptr);
  EXPECT_TRUE(key.HasParam(&soup, noMin));
  EXPECT_TRUE(key.HasParam(&soup, noSetup));
  EXPECT_FALSE(key.HasParam(&soup, utf8));
  EXPECT_TRUE(key.HasParam(nullptr, noSetup));  // the map is kept

  CKeyData copy(key);
  // A copy carries the parameter slot but not the parsed map.
  EXPECT_EQ(copy.params, nullptr);
  EXPECT_EQ(copy.paramsSlot, params);

  const FakeSetting option(Slot(100), Slot(101));
  COptData blankInList(&option, SoupSlotID(), SoupSlotID(), soup.Intern(u"NoMin NoSetupTxt"));
  // "NoMin NoSetupTxt" fails to parse (a blank inside a name), which leaves an empty map rather
  // than a null one.
  EXPECT_FALSE(blankInList.HasParam(&soup, noMin));
  ASSERT_NE(blankInList.params, nullptr);
  EXPECT_TRUE(blankInList.params->empty());

  COptData none(&option, SoupSlotID(), SoupSlotID(), SoupSlotID());
  // A record with the none slot as parameters never builds a map.
  EXPECT_FALSE(none.HasParam(&soup, noMin));
  EXPECT_EQ(none.params, nullptr);
}

}  // namespace
