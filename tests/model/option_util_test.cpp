/*
 * Tests COptionUtil, which answers queries against a soup and a KeyOptionForest. HasFlag(list,
 * key, flag) is true when the option for the key listed under the list key carries the flag in its
 * parameters, or when the key's own data does. GetOptionValue returns the text of the value slot
 * of the option listed for the key. Without a soup or a forest, every answer is false or null.
 */
#include "model/option_util.h"

#include <gtest/gtest.h>

#include <string>

#include "model/forests.h"
#include "model/str_soup.h"
#include "tests/model/test_support.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

// "*PPXFlags" lists keys as options, each with its flags; "*Copies" and "*Scale" carry flags of
// their own as well.
class OptionUtilTest : public testing::Test {
 protected:
  // The parameter slots hold unparsed text such as "NoMin|UTF8". The listed option for *Copies has
  // the value text "code".
  void SetUp() override {
    list = soup.Intern(u"*PPXFlags");
    copies = soup.Intern(u"*Copies");
    scale = soup.Intern(u"*Scale");
    noMin = soup.Intern(u"NoMin");
    utf8 = soup.Intern(u"UTF8");
    noSetup = soup.Intern(u"NoSetupTxt");

    forest.SetData(list, CKeyData(list, list, SoupSlotID()));
    const FakeSetting listedCopies(list, copies);
    forest.AddChild(list, COptData(&listedCopies, SoupSlotID(), soup.Intern(u"code"),
                                   soup.Intern(u"NoMin|UTF8")));
    forest.SetData(copies, CKeyData(copies, copies, soup.Intern(u"NoSetupTxt")));
    forest.SetData(scale, CKeyData(scale, scale, soup.Intern(u"UTF8")));
  }

  Soup soup;
  KeyOptionForest forest;
  SoupSlotID list, copies, scale, noMin, utf8, noSetup;
};

TEST_F(OptionUtilTest, HasFlag) {
  COptionUtil util(&soup, &forest);
  EXPECT_TRUE(util.HasFlag(list, copies, noMin));    // listed for the key
  EXPECT_TRUE(util.HasFlag(list, copies, noSetup));  // the key's own
  // With the none slot as list key, only the key's own flags count, so NoMin is not found but
  // NoSetupTxt is.
  EXPECT_FALSE(util.HasFlag(SoupSlotID(), copies, noMin));
  EXPECT_TRUE(util.HasFlag(SoupSlotID(), copies, noSetup));
  EXPECT_TRUE(util.HasFlag(list, scale, utf8));  // not listed, but its own
  EXPECT_FALSE(util.HasFlag(list, scale, noMin));
  // The none slot as key, or as flag, never matches.
  EXPECT_FALSE(util.HasFlag(list, SoupSlotID(), noMin));
  EXPECT_FALSE(util.HasFlag(list, copies, SoupSlotID()));
}

TEST_F(OptionUtilTest, GetOptionValue) {
  COptionUtil util(&soup, &forest);
  ASSERT_NE(util.GetOptionValue(list, copies), nullptr);
  EXPECT_EQ(std::u16string(util.GetOptionValue(list, copies)), u"code");
  // *Scale has data but is not listed under *PPXFlags, so it has no option value.
  EXPECT_EQ(util.GetOptionValue(list, scale), nullptr);
  // *Copies has key data but no option list of its own.
  EXPECT_EQ(util.GetOptionValue(copies, copies), nullptr);
}

TEST_F(OptionUtilTest, WithoutSoupOrForestEverythingIsAbsent) {
  COptionUtil noSoup(nullptr, &forest);
  COptionUtil noForest(&soup, nullptr);
  for (COptionUtil* util : {&noSoup, &noForest}) {
    EXPECT_FALSE(util->HasFlag(list, copies, noMin));
    EXPECT_FALSE(util->HasFlag(SoupSlotID(), scale, utf8));
    EXPECT_EQ(util->GetOptionValue(list, copies), nullptr);
  }
}

}  // namespace
