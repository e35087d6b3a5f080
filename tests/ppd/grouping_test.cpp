// Grouping statements into feature entries and buckets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ppd/ppd_settings.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::GroupText;
using ppd_test::Utf8;

// A linear search of one bucket; the first entry with the name wins, and nullptr means none.
const CPPDEntry* Find(const CPPDSettings& settings, size_t bucket, const std::u16string& name) {
  for (const auto& entry : settings.buckets[bucket]) {
    if (entry->name == name) return entry.get();
  }
  return nullptr;
}

// The bucket that holds an entry of this name, or -1 (the first when several do).
int BucketOf(const CPPDSettings& settings, const std::u16string& name) {
  // Buckets are searched from 0 upward, so the lowest bucket holding the name wins.
  for (size_t b = 0; b < kBucketCount; ++b) {
    if (Find(settings, b, name)) return static_cast<int>(b);
  }
  return -1;
}

std::vector<std::string> OptionNames(const CPPDEntry& entry) {
  std::vector<std::string> names;
  // The names come in file order and are converted to UTF-8 for the comparisons.
  for (const CPPDStmt* s : entry.options) names.push_back(Utf8(s->option));
  return names;
}

// The block holds an open, an order dependency, a default, two options, a query and a close, so
// one test covers every role.
const std::string kPageSizeBlock =
    "*OpenUI *PageSize/Page Size: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4 paper: \"a4\"\n"
    "*PageSize Letter: \"letter\"\n"
    "*?PageSize: \"query\"\n"
    "*CloseUI: *PageSize\n";

TEST(Grouping, AFeatureBlockCollectsItsStatements) {
  const auto settings = GroupText(kPageSizeBlock);
  // A feature block at top level goes to bucket 5.
  const CPPDEntry* entry = Find(*settings, 5, u"*PageSize");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, kEntryOptions);
  // The translation is the text after the slash in *OpenUI.
  EXPECT_EQ(entry->translation, u"Page Size");
  EXPECT_EQ(OptionNames(*entry), (std::vector<std::string>{"A4", "Letter"}));
  ASSERT_NE(entry->defaultStatement, nullptr);
  EXPECT_EQ(entry->defaultStatement->value, u"A4");
  ASSERT_NE(entry->queryStatement, nullptr);
  EXPECT_EQ(entry->queryStatement->error, kErrorForm);  // filed all the same
  ASSERT_EQ(entry->valued.size(), 2u);                  // *OpenUI and *OrderDependency
  EXPECT_EQ(entry->valued[0]->rawKeyword, u"*OpenUI");
  EXPECT_EQ(entry->valued[1]->rawKeyword, u"*OrderDependency");
  // Neither A4 nor Letter is a none option.
  EXPECT_EQ(entry->noneOption, nullptr);
  // Nothing else was made: the *CloseUI is not filed anywhere.
  size_t entries = 0;
  for (const auto& bucket : settings->buckets) entries += bucket.size();
  // Every statement of the block joined that single entry.
  EXPECT_EQ(entries, 1u);
}

TEST(Grouping, BucketOfAFeatureBlock) {
  // Builds a minimal feature block with a single option X.
  const auto block = [](const std::string& feature) {
    return "*OpenUI *" + feature + ": PickOne\n*" + feature + " X: \"x\"\n*CloseUI: *" + feature +
           "\n";
  };
  // Wraps a block in a group of the given name.
  const auto inGroup = [&](const std::string& group, const std::string& feature) {
    return "*OpenGroup: " + group + "\n" + block(feature) + "*CloseGroup: " + group + "\n";
  };
  // The cases show the rules: InstallableOptions gives bucket 2, DriverProperties gives 3, and any
  // other group or the top level gives 5. *InstalledMemory goes to 2 anywhere, and *Duplex goes to
  // 5 even inside DriverProperties. A nested *OpenGroup is ignored, so the outer group still
  // counts, sub-groups are ignored, and *CloseGroup returns to the top level.
  const struct {
    const char* name;
    std::string text;
    std::u16string feature;
    int bucket;
  } cases[] = {
      {"top level", block("PageSize"), u"*PageSize", 5},
      {"installable options", inGroup("InstallableOptions", "PageSize"), u"*PageSize", 2},
      {"driver properties", inGroup("DriverProperties", "MyFeature"), u"*MyFeature", 3},
      {"another group", inGroup("General", "MyFeature"), u"*MyFeature", 5},
      {"*InstalledMemory at top level", block("InstalledMemory"), u"*InstalledMemory", 2},
      {"*InstalledMemory in a group", inGroup("General", "InstalledMemory"), u"*InstalledMemory",
       2},
      {"*Duplex in driver properties", inGroup("DriverProperties", "Duplex"), u"*Duplex", 5},
      {"a group inside a group is ignored",
       "*OpenGroup: DriverProperties\n*OpenGroup: InstallableOptions\n" + block("MyFeature"),
       u"*MyFeature", 3},
      {"sub-groups are ignored",
       "*OpenGroup: InstallableOptions\n*OpenSubGroup: Sub\n" + block("MyFeature"), u"*MyFeature",
       2},
      {"*CloseGroup returns to the top",
       inGroup("InstallableOptions", "Other") + block("MyFeature"), u"*MyFeature", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto settings = GroupText(c.text);
    // A missing entry would show up as -1 and fail.
    EXPECT_EQ(BucketOf(*settings, c.feature), c.bucket);
  }
}

TEST(Grouping, StatementsOutsideBlocks) {
  const auto settings = GroupText(kPageSizeBlock +
                                  "*DefaultPageSize: Letter\n"
                                  "*OrderDependency: 20 AnySetup *Other\n"
                                  "*NickName: \"One\"\n"
                                  "*NickName: \"Two\"\n"
                                  "*%PS_Custom: x\n"
                                  "*%DM_DefaultCustom: y\n"
                                  "*%Something: z\n");
  // The top-level default goes to bucket 1, not to the feature in bucket 5.
  const CPPDEntry* top = Find(*settings, 1, u"*PageSize");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(top->defaultStatement, nullptr);
  // The top-level default has its own entry in bucket 1.
  EXPECT_EQ(top->defaultStatement->value, u"Letter");
  // The default inside the block still belongs to the feature in bucket 5.
  EXPECT_EQ(Find(*settings, 5, u"*PageSize")->defaultStatement->value, u"A4");

  const CPPDEntry* order = Find(*settings, 1, u"*OrderDependency");
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->valued.size(), 1u);
  // The value keeps everything after the colon.
  EXPECT_EQ(order->valued[0]->value, u"20 AnySetup *Other");

  const CPPDEntry* nick = Find(*settings, 1, u"*NickName");
  ASSERT_NE(nick, nullptr);
  ASSERT_EQ(nick->valued.size(), 2u);
  // The second *NickName is kept but marked as repeated.
  EXPECT_EQ(nick->valued[1]->error, kErrorRepeated);

  // *%PS_Custom and *%DM_DefaultCustom both go to a *Custom entry in bucket 4: the first as a
  // valued statement and the second as its default.
  const CPPDEntry* custom = Find(*settings, 4, u"*Custom");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->valued.size(), 1u);
  ASSERT_NE(custom->defaultStatement, nullptr);
  EXPECT_EQ(custom->defaultStatement->value, u"y");
  // An unknown *% statement lands in bucket 7.
  EXPECT_NE(Find(*settings, 7, u"*Something"), nullptr);
}

TEST(Grouping, NoneOptions) {
  const auto settings = GroupText(
      "*OpenUI *MyFeature: PickOne\n"
      "*MyFeature None: \"\"\n"
      "*MyFeature On: \"on\"\n"
      "*CloseUI: *MyFeature\n"
      "*OpenUI *Other: PickOne\n"
      "*Other Off: \"\"\n"
      "*Other False: \"\"\n"
      "*Other none: \"\"\n"
      "*CloseUI: *Other\n");
  const CPPDEntry* feature = Find(*settings, 5, u"*MyFeature");
  ASSERT_NE(feature, nullptr);
  // The None option stays among the options, in file order.
  EXPECT_EQ(OptionNames(*feature), (std::vector<std::string>{"None", "On"}));
  ASSERT_NE(feature->noneOption, nullptr);
  EXPECT_EQ(feature->noneOption->option, u"None");
  // Both Off and False count as none options, and the later one replaces the earlier.
  const CPPDEntry* other = Find(*settings, 5, u"*Other");
  ASSERT_NE(other->noneOption, nullptr);
  EXPECT_EQ(other->noneOption->option, u"False");  // the last; "none" does not count
}

TEST(Grouping, PrivateSettings) {
  const auto settings = GroupText(
      "*%QRVUI_MyKey A: \"a\"\n"
      "*%QRVNONUI_DefaultMyKey: A\n"
      "*%QRVNONUI_Lonely: x\n"
      "*QRVRange Copies/Copies: (1;999;1;1;0):\"%d\"\n"
      "*QRVFloatRange Gamma: (0.5;2;0.1;1;0):\"%f\"\n"
      "*QRVJobNote Note/Note: 32:\"%s\"\n"
      "*FloatRange Scale: (1;2):\"%f\"\n"
      "*StringSoup Soup/Soup: 10:x\n"
      "*MixedMedia MM/Mixed: 1;2:text\n"
      "*QRVFlags: 1\n");
  // *%QRVUI_MyKey makes a *MyKey entry in bucket 6, and *%QRVNONUI_DefaultMyKey joins it as its
  // default instead of making an entry of its own.
  const CPPDEntry* key = Find(*settings, 6, u"*MyKey");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->defaultStatement, nullptr);  // the non-UI default joined it
  EXPECT_EQ(key->defaultStatement->value, u"A");
  EXPECT_EQ(Find(*settings, 7, u"*MyKey"), nullptr);
  // A non-UI statement with no UI partner gets its own entry in bucket 7.
  EXPECT_NE(Find(*settings, 7, u"*Lonely"), nullptr);

  // The range, note and similar forms are named by their option word, such as Copies from
  // *QRVRange Copies/Copies. The QRV forms go to bucket 6 and the plain forms to bucket 1, while
  // *QRVFlags, having no option, becomes an ordinary options entry in bucket 7.
  const struct {
    std::u16string name;
    int bucket;
    int kind;
  } entries[] = {
      {u"Copies", 6, kEntryRange},      {u"Gamma", 6, kEntryFloatRange},
      {u"Note", 6, kEntryNote},         {u"Scale", 1, kEntryFloatRange},
      {u"Soup", 1, kEntryStringSoup},   {u"MM", 1, kEntryMixedMedia},
      {u"*QRVFlags", 7, kEntryOptions},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(Utf8(e.name));
    const CPPDEntry* entry = Find(*settings, e.bucket, e.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, e.kind);
  }
  // The translation comes from the text after the slash.
  EXPECT_EQ(Find(*settings, 6, u"Copies")->translation, u"Copies");
  EXPECT_EQ(Find(*settings, 6, u"Copies")->valued.size(), 1u);
}

TEST(Grouping, ConstraintEntries) {
  const auto settings = GroupText(
      "*NonUIConstraints: *A x *B y\n"
      "*UIConstraints: *PageSize A4 *Duplex On\n"
      "*UIConstraints: *Duplex On *PageSize A4\n"
      "*OpenUI *MyFeature: PickOne\n"
      "*UIConstraints: *MyFeature X *Duplex On\n"
      "*CloseUI: *MyFeature\n"
      "*OpenGroup: InstallableOptions\n"
      "*UIConstraints: *Option1 True *Duplex On\n"
      "*CloseGroup: InstallableOptions\n");
  // uiConstraints points at the top-level entry in bucket 1, which collects both top-level lines.
  ASSERT_NE(settings->uiConstraints, nullptr);
  EXPECT_EQ(settings->uiConstraints, Find(*settings, 1, u"*UIConstraints"));
  EXPECT_EQ(settings->uiConstraints->kind, kEntryConstraints);
  EXPECT_EQ(settings->uiConstraints->valued.size(), 2u);
  ASSERT_NE(settings->nonUIConstraints, nullptr);
  // Non-UI constraints get an entry of their own, apart from the UI ones.
  EXPECT_EQ(settings->nonUIConstraints->valued.size(), 1u);
  // The others went elsewhere and are not reached through uiConstraints.
  EXPECT_EQ(Find(*settings, 5, u"*MyFeature")->valued.size(), 2u);
  // The constraint inside InstallableOptions makes its own entry in bucket 2.
  const CPPDEntry* installable = Find(*settings, 2, u"*UIConstraints");
  ASSERT_NE(installable, nullptr);
  EXPECT_EQ(installable->valued.size(), 1u);
}

TEST(Grouping, TheFirstConstraintInsideABlockNamesThatBlock) {
  const auto settings = GroupText(
      "*OpenUI *MyFeature: PickOne\n"
      "*UIConstraints: *MyFeature X *Duplex On\n"
      "*CloseUI: *MyFeature\n"
      "*UIConstraints: *A x *B y\n");
  // When the first *UIConstraints stands inside a feature block, uiConstraints points at that
  // feature's entry.
  EXPECT_EQ(settings->uiConstraints, Find(*settings, 5, u"*MyFeature"));
}

TEST(Grouping, BrokenStructure) {
  const auto settings = GroupText(
      "*CloseUI: *Nothing\n"
      "*CloseGroup: Nothing\n"
      "*OpenUI: PickOne\n"  // no option keyword: invalid, opens no block
      "*Inside: x\n"
      "*OpenUI *Outer: PickOne\n"
      "*OpenUI *Inner: PickOne\n"  // filed into the open block
      "*Inner X: \"x\"\n"
      "*CloseUI: *Inner\n"
      "*After: y\n");
  // An ordinary statement still takes the group of its row.
  EXPECT_NE(Find(*settings, 5, u"*OpenUI"), nullptr);
  // *OpenUI without a keyword opened no block, so *Inside stays at top level in bucket 1.
  EXPECT_NE(Find(*settings, 1, u"*Inside"), nullptr);
  const CPPDEntry* outer = Find(*settings, 5, u"*Outer");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->translation, u"");   // *OpenUI *Inner had no translation to give
  EXPECT_EQ(outer->valued.size(), 3u);  // both *OpenUI lines and "*Inner X"
  // *Inner never gets an entry of its own.
  EXPECT_EQ(BucketOf(*settings, u"*Inner"), -1);
  // The *CloseUI naming *Inner still ends the open block, so *After is back at top level.
  EXPECT_NE(Find(*settings, 1, u"*After"), nullptr);
}

TEST(Grouping, ParamsAndRepeatedGroupingAgree) {
  auto settings = GroupText(
      "*CustomPageSize True: \"pop pop\"\n"
      "*ParamCustomPageSize Width: 1 points 1 100\n"
      "*ParamCustomPageSize Height: 2 points 1 100\n");
  const CPPDEntry* custom = Find(*settings, 1, u"*CustomPageSize");
  ASSERT_NE(custom, nullptr);
  // Both *ParamCustomPageSize lines join the *CustomPageSize entry as its params.
  EXPECT_EQ(custom->params.size(), 2u);
  EXPECT_EQ(OptionNames(*custom), (std::vector<std::string>{"True"}));
  // Grouping again rebuilds the buckets instead of adding to them, so there is still one entry
  // with two params.
  ASSERT_EQ(settings->Group(), 1);
  EXPECT_EQ(settings->buckets[1].size(), 1u);
  EXPECT_EQ(settings->buckets[1][0]->params.size(), 2u);
}

}  // namespace

namespace {

// Slips in the block structure change where statements go; each is reported where it
// stands, and a constraint that will not be compiled says so.
TEST(Grouping, StructuralSlipsAreReported) {
  // Collects the warnings, which Findings renders as "file:line: warning: keyword: text" lines.
  Diagnostics diagnostics;
  const auto settings = GroupText(
      "*UIConstraints: *Duplex DuplexNoTumble *InputSlot Manual\n"  // 1
      "*CloseUI: *PageSize\n"                                       // 2
      "*CloseGroup: General\n"                                      // 3
      "*OpenGroup: General\n"                                       // 4
      "*OpenGroup: Inner\n"                                         // 5
      "*OpenUI *Duplex: PickOne\n"                                  // 6
      "*OpenUI *InputSlot: PickOne\n"                               // 7
      "*UIConstraints: *Duplex DuplexNoTumble *InputSlot Lower\n"   // 8
      "*CloseUI: *Duplex\n"                                         // 9
      "*UIConstraints: *Duplex DuplexNoTumble *InputSlot Upper\n"   // 10
      "*CloseGroup: General\n"                                      // 11
      "*OpenUI *MediaType: PickOne\n",                              // 12
      &diagnostics);
  EXPECT_EQ(ppd_test::Findings(diagnostics),
            "test.ppd:2: warning: *CloseUI: no feature block is open\n"
            "test.ppd:3: warning: *CloseGroup: no group is open\n"
            "test.ppd:5: warning: *OpenGroup: a group inside a group is ignored\n"
            "test.ppd:7: warning: *OpenUI: opens a block inside the feature block of *Duplex "
            "(line 6), whose statement it becomes\n"
            "test.ppd:8: warning: *UIConstraints: stands inside the feature block of *Duplex "
            "(line 6) and is not applied\n"
            "test.ppd:10: warning: *UIConstraints: stands in another group than the first "
            "constraints of its kind and is not applied\n"
            "test.ppd:12: warning: *OpenUI: the feature block is never closed\n");
  // The first constraint is the one compiled.
  ASSERT_NE(settings->uiConstraints, nullptr);
  EXPECT_EQ(settings->uiConstraints->valued.size(), 1u);
}

}  // namespace
