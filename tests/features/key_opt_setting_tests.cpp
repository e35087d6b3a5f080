/*
 * Tests CKeyOptSetting, a setting whose value names one of a key's listed options. The fixture
 * builds a "*PageSize" option record, compiles its entries into a KeyOptionForest under the key,
 * and points a FeatureContext at the soup and the forest. The context must be set up this way
 * before feature code is asked for. The chosen option's invocation is looked up in the forest and
 * written unchanged. Narrow output is converted to the context's code page, or to UTF-8 when the
 * invocation starts with a byte-order mark. SetFromText accepts only names the forest lists for
 * the key.
 */
#include <gtest/gtest.h>

#include "features/feature_context.h"
#include "features/key_opt_setting.h"
#include "model/str_soup.h"
#include "tests/features/record_builder.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

// "*PageSize" with A4, Letter (no translation, no parameters), a repeated A4 and an entry
// without a name; the key forest filled from the record as a loaded section fills it.
class OptSettingTest : public testing::Test {
 protected:
  // Entries are {name, translation, invocation, parameters}. Compiling must drop the unnamed
  // second entry and the repeated A4 with Letter's code. The trailing list holds the value slots
  // 7, none and -2.
  void SetUp() override {
    key = soup.Intern(u"*PageSize");
    a4 = soup.Intern(u"A4");
    a4Text = soup.Intern(u"A4 210 x 297 mm");
    a4Code = soup.Intern(u"<</PageSize [595 842]>> setpagedevice");
    a4Params = soup.Intern(u"Dynamic");
    letter = soup.Intern(u"Letter");
    letterCode = soup.Intern(u"<</PageSize [612 792]>> setpagedevice");
    record = OptionRecord(key, a4,
                          {{a4, a4Text, a4Code, a4Params},
                           {kNoSlot, a4Text, a4Code, a4Params},
                           {letter, kNoSlot, letterCode, kNoSlot},
                           {a4, kNoSlot, letterCode, kNoSlot}},
                          {SoupSlotID(7), kNoSlot, SoupSlotID(-2)});
    // The record's default option, A4, becomes the setting's value.
    setting = CKeyOptSetting::Create(record.data());
    ASSERT_NE(setting, nullptr);
    OptionList options;
    ASSERT_EQ(setting->CompileOptions(record.data(), &options), 1);
    // The forest holds the key's data and its compiled options in the form the feature-code
    // lookups read.
    forest.SetData(key, CKeyData(key, key, kNoSlot));
    forest.AddChildren(key, options);
    context.soup = &soup;
    context.forest = &forest;
  }

  std::string FeatureCodeA(const CKeyOptSetting& option) {
    const uint32_t size = option.GetFeatureCodeA(&context, nullptr, 0);
    std::string code(size, '#');
    // Returns "" when either the size query or the write fails.
    if (size == 0 || option.GetFeatureCodeA(&context, code.data(), size) != size) return "";
    return std::string(code.c_str());
  }

  Soup soup;
  KeyOptionForest forest;
  FeatureContext context;
  SoupSlotID key, a4, a4Text, a4Code, a4Params, letter, letterCode;
  std::vector<uint8_t> record;
  std::unique_ptr<CKeyOptSetting> setting;
};

TEST_F(OptSettingTest, MadeWithTheDefaultOption) {
  EXPECT_EQ(setting->KeyId(), key);
  EXPECT_EQ(setting->ValueId(), a4);
  const std::unique_ptr<CKeySetting> copy = setting->Clone();
  EXPECT_TRUE(copy->IsEqual(setting.get()));
  // A note record is not an option record, so no setting is made.
  EXPECT_EQ(CKeyOptSetting::Create(NoteRecord(key, kNoSlot, kNoSlot, 4).data()), nullptr);
  EXPECT_EQ(CKeyOptSetting::Create(nullptr), nullptr);
}

// Of the two A4 entries the first one wins, and its code stays a4Code. Each compiled option holds
// a new CKeyOptSetting for the key, valued with the option's name.
TEST_F(OptSettingTest, CompileOptionsKeepsTheFirstEntryOfEachName) {
  const OptionList* options = forest.GetChildren(key);
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->size(), 2u);
  struct Expected {
    SoupSlotID name, translation, value, params;
  };
  const Expected expected[] = {
      {a4, a4Text, a4Code, a4Params},
      // No translation: the name; no parameters: the invocation.
      {letter, letter, letterCode, letterCode},
  };
  for (size_t i = 0; i < 2; ++i) {
    const COptData& option = (*options)[i];
    ASSERT_NE(option.setting, nullptr);
    EXPECT_EQ(option.setting->KeyId(), key);
    EXPECT_EQ(option.setting->ValueId(), expected[i].name);
    EXPECT_NE(dynamic_cast<const CKeyOptSetting*>(option.setting.get()), nullptr);
    EXPECT_EQ(option.translationSlot, expected[i].translation);
    EXPECT_EQ(option.valueSlot, expected[i].value);
    EXPECT_EQ(option.paramsSlot, expected[i].params);
  }

  OptionList untouched;
  // A record that is not an option record, or a null record, returns 0 and adds nothing.
  EXPECT_EQ(setting->CompileOptions(NoteRecord(key, kNoSlot, kNoSlot, 4).data(), &untouched), 0);
  EXPECT_EQ(setting->CompileOptions(nullptr, &untouched), 0);
  EXPECT_TRUE(untouched.empty());
}

TEST_F(OptSettingTest, CompileValueListSignExtendsInOrder) {
  SlotList ids;
  EXPECT_EQ(setting->CompileValueList(record.data(), &ids), 1);
  // Values keep their record order and are read as signed: kNoSlot comes back as -1.
  EXPECT_EQ(ids, (SlotList{SoupSlotID(7), SoupSlotID(-1), SoupSlotID(-2)}));

  SlotList none;
  EXPECT_EQ(setting->CompileValueList(OptionRecord(key, a4, {}).data(), &none), 1);
  EXPECT_TRUE(none.empty());
  // An option record with no values succeeds with an empty list; a plain soup record returns 0.
  EXPECT_EQ(setting->CompileValueList(SoupRecord(key, 4).data(), &none), 0);
  EXPECT_EQ(setting->CompileValueList(nullptr, &none), 0);
}

TEST_F(OptSettingTest, FeatureCodeIsTheInvocationAsItStands) {
  EXPECT_EQ(std::u16string(setting->GetCodeTemplate(&context)),
            u"<</PageSize [595 842]>> setpagedevice");
  EXPECT_EQ(FeatureCodeA(*setting), "<</PageSize [595 842]>> setpagedevice");

  const uint32_t size = setting->GetFeatureCodeW(&context, nullptr, 0);
  // 38 is the 37 characters of the invocation plus a terminating NUL, which the wide buffer
  // receives.
  EXPECT_EQ(size, 38u);
  std::u16string wide(size, u'#');
  EXPECT_EQ(setting->GetFeatureCodeW(&context, wide.data(), size), size);
  EXPECT_EQ(wide, std::u16string(u"<</PageSize [595 842]>> setpagedevice") + u'\0');

  // One byte short: nothing written.
  std::string narrow(size - 1, '#');
  EXPECT_EQ(setting->GetFeatureCodeA(&context, narrow.data(), size - 1), 0u);
  EXPECT_EQ(narrow, std::string(size - 1, '#'));
}

TEST_F(OptSettingTest, NoChoiceOrNoOptionEmitsNothing) {
  const CKeyOptSetting unset(key, kNoSlot);
  EXPECT_EQ(unset.GetCodeTemplate(&context), nullptr);
  EXPECT_EQ(unset.GetFeatureCodeA(&context, nullptr, 0), 0u);
  // The text form of a setting without a value is "*PageSize" (9 units) followed by three NULs:
  // one ends the keyword, one is the empty value and one ends the list.
  std::u16string text(unset.GetText(&soup, nullptr, 0), u'#');
  ASSERT_EQ(text.size(), 9u + 3);
  unset.GetText(&soup, text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(text, std::u16string(u"*PageSize\0\0\0", 12));

  const CKeyOptSetting unknown(key, soup.Intern(u"Tabloid"));
  // "Tabloid" has no entry in the forest, so it has no code. A null context, or a context without
  // a soup, also gives 0.
  EXPECT_EQ(unknown.GetFeatureCodeW(&context, nullptr, 0), 0u);
  EXPECT_EQ(setting->GetFeatureCodeA(nullptr, nullptr, 0), 0u);
  FeatureContext noSoup;
  noSoup.forest = &forest;
  EXPECT_EQ(setting->GetFeatureCodeA(&noSoup, nullptr, 0), 0u);
}

TEST_F(OptSettingTest, SetFromTextTakesOnlyListedOptions) {
  EXPECT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"Letter"), 1);
  EXPECT_EQ(setting->ValueId(), letter);
  EXPECT_EQ(FeatureCodeA(*setting), "<</PageSize [612 792]>> setpagedevice");
  // An unlisted name returns 0 and keeps the earlier choice.
  EXPECT_EQ(setting->SetFromText(&soup, &forest, nullptr, u"Tabloid"), 0);
  EXPECT_EQ(setting->ValueId(), letter);
}

TEST_F(OptSettingTest, NarrowCodeConvertsToTheOutputCodePage) {
  const SoupSlotID marked = soup.Intern(u"Marked");
  const CKeyOptSetting option(key, marked);
  // U+FEFF at the start of the invocation marks it for UTF-8 output, whatever the code page.
  forest.AddChild(key, COptData(&option, marked, soup.Intern(u"\uFEFF(\u00E9)"), kNoSlot));
  const CKeyOptSetting latin(key, soup.Intern(u"Latin"));
  forest.AddChild(key, COptData(&latin, latin.ValueId(), soup.Intern(u"(\u00E9)"), kNoSlot));

  // With 1252, é is the single byte E9; with 65001 it becomes C3 A9.
  context.codePage = 1252;
  EXPECT_EQ(FeatureCodeA(latin), "(\xE9)");
  // A text with the byte-order mark goes out as UTF-8, mark included.
  EXPECT_EQ(FeatureCodeA(option), "\xEF\xBB\xBF(\xC3\xA9)");
  context.codePage = 65001;
  EXPECT_EQ(FeatureCodeA(latin), "(\xC3\xA9)");
}

}  // namespace
