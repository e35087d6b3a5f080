// Constraint compilation: statements to items, entering items against the defined
// features, normalisation with the neutral-option rule, and the section bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/little_endian.h"
#include "compiler/cfg_settings.h"
#include "compiler/constraints_compile.h"
#include "compiler/constraints_context.h"
#include "compiler/constraints_normalise.h"
#include "compiler/constraints_pair_index.h"
#include "compiler/constraints_section.h"
#include "compiler/constraints_tokens.h"
#include "model/forests.h"
#include "model/kv_cache.h"
#include "model/str_soup.h"
#include "ppd/file_io_plugin.h"
#include "ppd/ppd_settings.h"
#include "tests/model/test_support.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::U;
using ppd_test::Utf8;
using Bytes = std::vector<uint8_t>;

// A (key, option) pair as texts; an absent option is empty.
using Pair = std::pair<std::string, std::string>;
// One decoded record: the node pair and its children in section order. The defaulted equality lets
// EXPECT_EQ compare whole record lists, so the order of children matters.
struct Record {
  Pair node;
  std::vector<Pair> children;
  bool operator==(const Record&) const = default;
};
using Records = std::vector<Record>;

// googletest finds this for Record, so a failing comparison prints each record as (key option) ->
// (key option) ..., with absent options printed as empty.
void PrintTo(const Record& record, std::ostream* out) {
  *out << "(" << record.node.first << " " << record.node.second << ") ->";
  for (const auto& [key, option] : record.children) *out << " (" << key << " " << option << ")";
}

// Buckets in the order their sections are loaded; a later setting of a key replaces an
// earlier one, as in the compiled settings.
constexpr size_t kLoadOrder[] = {1, 2, 3, 6, 5, 4, 7};

// The live settings a compile would have built from a PPD's features: a default setting
// per feature and the options of each option feature.
struct Features {
  // Holds every interned key and option text. The slot numbers that sections store index into it,
  // which is why the tests read slots back through this same soup.
  CStrSoupTmplt<LessSensitive> soup;
  KVCache cache;
  KeyOptionForest keys;

  // Walks the buckets in load order. For each non-constraint entry it puts a (name, default)
  // setting into the cache, so a later bucket's entry for the same name replaces the earlier
  // default. Entries without a default statement get the none option. Only option entries with at
  // least one option also get a forest key, so a feature like *NickName has a setting but no
  // options.
  explicit Features(const CPPDSettings& parser) {
    for (const size_t bucket : kLoadOrder) {
      for (const auto& entry : parser.buckets[bucket]) {
        // Constraint statements are what the compile reads, not features, so they get neither a
        // setting nor a key.
        if (entry->kind == kEntryConstraints) continue;
        const SoupSlotID key = soup.InternString(entry->name);
        const SoupSlotID defaultOption = entry->defaultStatement
                                             ? soup.InternString(entry->defaultStatement->value)
                                             : SoupSlotID();
        const FakeSetting setting(key, defaultOption);
        cache.Put(&setting, false);
        if (entry->kind != kEntryOptions || entry->options.empty()) continue;
        keys.SetData(key, CKeyData(key, key, SoupSlotID()));
        // Each option statement becomes one child in file order, repeats included.
        for (const CPPDStmt* option : entry->options) {
          const FakeSetting valued(key, soup.InternString(option->option));
          keys.AddChild(key, COptData(&valued, SoupSlotID(), SoupSlotID(), SoupSlotID()));
        }
      }
    }
  }
};

// Passed to every context as the interning function. The token test below passes nullptr instead,
// to see a token that has no slot.
constexpr InternForSectionFn InternForSection = &CfgSettings::InternForSection;

// Empty text maps to the none slot without asking the soup. Otherwise the index is -1 when the
// soup lacks the text, which the -1 checks below rely on.
SoupSlotID Find(const CBaseSoup& soup, const std::string& text) {
  if (text.empty()) return SoupSlotID();
  return soup.Find(U(text).c_str());
}

// A slot the soup has no string for, the none slot included, reads as empty text. That is how an
// absent option shows up in a Pair.
std::string Text(const CBaseSoup& soup, int32_t slot) {
  const char16_t* text = soup.GetString(SoupSlotID(slot));
  return text ? Utf8(text) : std::string();
}

// Builds a section in two calls. The first call, with no buffer, only returns the size; the second
// must fill exactly that many bytes. The buffer starts as 0xAA, so any byte the builder leaves
// unwritten differs from the zero bytes the expected sections hold.
Bytes BuildSection(CBaseSoup& soup, const KeyOptionForest& keys, const ConstraintForest& forest,
                   int32_t from, int32_t to) {
  const uint32_t size = BuildConstraintSection(soup, keys, forest, from, to, nullptr, 0);
  Bytes section(size, 0xAA);
  EXPECT_EQ(BuildConstraintSection(soup, keys, forest, from, to, section.data(), size), size);
  return section;
}

// Reads a constraint section back, checking every size and offset; none when it is not
// well formed.
std::optional<Records> Decode(const Bytes& section, const CBaseSoup& soup) {
  // The shortest well-formed section is the header plus the 6-byte record-table head (a 16-bit tag
  // and a 32-bit count) with zero records.
  if (section.size() < kConstraintSectionHeaderSize + 6) return std::nullopt;
  const uint8_t* at = section.data();
  // The header is checked field by field: a zero 16-bit field, 42 at offset 2, the whole section
  // size at 6, 1 at 10, the header size at 42, and zero in every byte from 14 to 41. Any other
  // value rejects the section.
  if (LoadLE16(at) != 0 || LoadLE32(at + 2) != 42 || LoadLE32(at + 6) != section.size() ||
      LoadLE32(at + 10) != 1 || LoadLE32(at + 42) != kConstraintSectionHeaderSize ||
      std::any_of(at + 14, at + 42, [](uint8_t byte) { return byte != 0; })) {
    return std::nullopt;
  }
  size_t offset = kConstraintSectionHeaderSize;
  // The record table starts right after the header, with tag 11 and then a record count.
  if (LoadLE16(at + offset) != 11) return std::nullopt;
  const uint32_t count = LoadLE32(at + offset + 2);
  offset += 6;
  // Reads a little-endian 32-bit soup slot at a byte offset as a signed index, so negative slots
  // read back as negative.
  const auto slot = [&](size_t where) { return static_cast<int32_t>(LoadLE32(at + where)); };
  Records records;
  for (uint32_t i = 0; i < count; ++i) {
    // Each record opens with a 10-byte head: a 16-bit child count, then the node's key slot and
    // option slot. The subtraction cannot wrap, because offset never passes the section size.
    if (section.size() - offset < 10) return std::nullopt;
    const int16_t n = static_cast<int16_t>(LoadLE16(at + offset));
    // A record with no children, or whose 8-byte child pairs would run past the end, makes the
    // section malformed. For example, n = 1 needs 10 + 8 = 18 bytes left.
    if (n <= 0 || section.size() - offset - 10 < 8u * static_cast<size_t>(n)) return std::nullopt;
    Record record{{Text(soup, slot(offset + 2)), Text(soup, slot(offset + 6))}, {}};
    offset += 10;
    for (int16_t c = 0; c < n; ++c, offset += 8) {
      record.children.emplace_back(Text(soup, slot(offset)), Text(soup, slot(offset + 4)));
    }
    records.push_back(std::move(record));
  }
  // Bytes left over after the last record also reject the section, so the stored size must match
  // the records exactly.
  if (offset != section.size()) return std::nullopt;
  return records;
}

// Five option features plus *NickName, which has no options. The defaults are None, Plain, Upper,
// A4 and SameAsPageSize, and the expected records below depend on these names and defaults.
const std::string kFeatures = R"(*PPD-Adobe: "4.3"
*OpenUI *Duplex/Duplex: PickOne
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*CloseUI: *Duplex
*OpenUI *MediaType/Media Type: PickOne
*DefaultMediaType: Plain
*MediaType Plain/Plain: ""
*MediaType Transparency/Transparency: ""
*CloseUI: *MediaType
*OpenUI *InputSlot/Input Slot: PickOne
*DefaultInputSlot: Upper
*InputSlot Upper/Upper: ""
*InputSlot Lower/Lower: ""
*InputSlot Manual/Manual: ""
*CloseUI: *InputSlot
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize Letter/Letter: ""
*CloseUI: *PageSize
*OpenUI *ZQPrintSize/Print Size: PickOne
*DefaultZQPrintSize: SameAsPageSize
*ZQPrintSize SameAsPageSize/Same: ""
*ZQPrintSize A3/A3: ""
*CloseUI: *ZQPrintSize
*NickName: "Test Printer"
)";

// One compile of the feature PPD followed by `constraints`.
class Compiled {
 public:
  // The features are built from the parser, so parser_ must be declared before features_ for the
  // member initialisers to run in that order. result keeps what CompileConstraints returns, 1 when
  // the compile succeeds.
  explicit Compiled(const std::string& constraints)
      : parser_(ppd_test::GroupText(kFeatures + constraints)), features_(*parser_) {
    const ConstraintContext context(features_.soup, features_.cache, features_.keys,
                                    InternForSection);
    result = CompileConstraints(context, *parser_, forest);
  }

  // from and to name the page-size keywords a section trades. Section11 writes print-size keys as
  // page-size keys, and Section12 does the reverse, as PrintSizeAndPageSizeTradePlaces shows.
  Bytes Section(int32_t from, int32_t to) {
    return BuildSection(features_.soup, features_.keys, forest, from, to);
  }
  Bytes Section11() { return Section(ZQ_PROP_ZQPRINTSIZE, ZQ_PROP_PAGESIZE); }
  Bytes Section12() { return Section(ZQ_PROP_PAGESIZE, ZQ_PROP_ZQPRINTSIZE); }

  // A section that does not decode fails the current test but still yields an empty list, so the
  // comparison that follows keeps running.
  Records Decoded(const Bytes& section) {
    auto records = Decode(section, features_.soup);
    EXPECT_TRUE(records.has_value());
    return records.value_or(Records{});
  }
  // Gives -1 when the soup never interned the text, which tells whether a token was interned at
  // all.
  int32_t SlotOf(const std::string& text) { return Find(features_.soup, text).Index(); }
  CBaseSoup& Soup() { return features_.soup; }
  const KeyOptionForest& Keys() const { return features_.keys; }

  int result = 0;
  ConstraintForest forest;

 private:
  std::unique_ptr<CPPDSettings> parser_;
  Features features_;
};

// The section of a forest holding one record (key, option) -> children, byte for byte.
Bytes ExpectedSection(int32_t key, int32_t option,
                      const std::vector<std::pair<int32_t, int32_t>>& children) {
  // A 46-byte header, a 6-byte record-table head, a 10-byte record head and 8 bytes per child. One
  // child gives 46 + 6 + 10 + 8 = 70, the size SizeQueryAndShortBuffer expects.
  const uint32_t total = 46 + 6 + 10 + 8 * static_cast<uint32_t>(children.size());
  Bytes bytes(total, 0);
  // These are the same header fields Decode checks; every byte not stored here stays zero.
  StoreLE32(&bytes[2], 42);
  StoreLE32(&bytes[6], total);
  StoreLE32(&bytes[10], 1);
  StoreLE32(&bytes[42], 46);
  // A record table with one record, whose head starts at byte 52 and whose children start at byte
  // 62.
  StoreLE16(&bytes[46], 11);
  StoreLE32(&bytes[48], 1);
  StoreLE16(&bytes[52], static_cast<uint16_t>(children.size()));
  StoreLE32(&bytes[54], static_cast<uint32_t>(key));
  StoreLE32(&bytes[58], static_cast<uint32_t>(option));
  size_t at = 62;
  for (const auto& [childKey, childOption] : children) {
    StoreLE32(&bytes[at], static_cast<uint32_t>(childKey));
    StoreLE32(&bytes[at + 4], static_cast<uint32_t>(childOption));
    at += 8;
  }
  return bytes;
}

// Expected whenever a compile leaves no records. Such compiles still return 1, so only result
// tells an empty forest from a failed compile.
const Bytes kEmptySection = {0, 0, 42, 0, 0, 0, 52, 0, 0, 0, 1,  0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0,  0, 0, 0, 46, 0, 0, 0, 11, 0, 0, 0, 0, 0};

// Neither key is a page-size keyword, so both sections are identical and hold the single record
// (Duplex, DuplexNoTumble) -> (MediaType, Transparency).
TEST(ConstraintSections, NamedOptionsOnBothSidesByteForByte) {
  Compiled compiled("*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n");
  ASSERT_EQ(compiled.result, 1);
  const Bytes expected =
      ExpectedSection(compiled.SlotOf("*Duplex"), compiled.SlotOf("DuplexNoTumble"),
                      {{compiled.SlotOf("*MediaType"), compiled.SlotOf("Transparency")}});
  EXPECT_EQ(compiled.Section11(), expected);
  EXPECT_EQ(compiled.Section12(), expected);
}

// With no constraint statements the compile still succeeds. Both sections keep their header and an
// empty record table rather than being left out.
TEST(ConstraintSections, WithoutConstraintsHeaderAndEmptyRecords) {
  Compiled compiled("");
  ASSERT_EQ(compiled.result, 1);
  EXPECT_TRUE(compiled.forest.IsEmpty());
  EXPECT_EQ(compiled.Section11(), kEmptySection);
  EXPECT_EQ(compiled.Section12(), kEmptySection);
}

// *InputSlot without an option stands for every option except the neutral one. With options Upper,
// Lower and Manual and default Upper, that leaves Lower and Manual, each as its own record with
// the same child.
TEST(ConstraintSections, EveryOptionOfFirstKeyLeavesOutItsNeutralOption) {
  Compiled compiled("*UIConstraints: *InputSlot *Duplex DuplexNoTumble\n");
  ASSERT_EQ(compiled.result, 1);
  const Records expected = {
      {{"*InputSlot", "Lower"}, {{"*Duplex", "DuplexNoTumble"}}},
      {{"*InputSlot", "Manual"}, {{"*Duplex", "DuplexNoTumble"}}},
  };
  EXPECT_EQ(compiled.Decoded(compiled.Section11()), expected);
  EXPECT_EQ(compiled.Decoded(compiled.Section12()), expected);
}

// Each statement compiles with result 1 yet leaves no record: an unknown key, a featureless key, a
// missing second key, and an every-option second key all contribute nothing.
TEST(ConstraintSections, StatementsThatContributeNothing) {
  const std::vector<std::string> statements = {
      // every option of the second key: dropped by the first expansion
      "*UIConstraints: *Duplex DuplexNoTumble *InputSlot",
      "*UIConstraints: *Stapler On *Duplex DuplexNoTumble",  // unknown first key
      "*UIConstraints: *Duplex DuplexNoTumble *Stapler On",  // unknown second key
      "*UIConstraints: *Duplex",                             // a single token
      "*UIConstraints: *Duplex DuplexNoTumble",              // no second key
      "*UIConstraints: *NickName *Duplex DuplexNoTumble",    // a feature without options
      "*UIConstraints: *Duplex DuplexNoTumble *NickName",
  };
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    Compiled compiled(statement + "\n");
    ASSERT_EQ(compiled.result, 1);
    EXPECT_EQ(compiled.Section11(), kEmptySection);
    EXPECT_EQ(compiled.Section12(), kEmptySection);
  }
}

// A3 is an option of *ZQPrintSize only and Letter an option of *PageSize only. Yet each section
// stores the option slot unchanged under the traded key, so (PageSize, A3) and (ZQPrintSize,
// Letter) appear even though the PPD defines neither.
TEST(ConstraintSections, PrintSizeAndPageSizeTradePlaces) {
  Compiled compiled(
      "*UIConstraints: *ZQPrintSize A3 *MediaType Transparency\n"
      "*UIConstraints: *MediaType Plain *PageSize Letter\n");
  ASSERT_EQ(compiled.result, 1);
  // Option slots stay: A3 of the print size is stored as option A3 of the page size.
  EXPECT_EQ(compiled.Decoded(compiled.Section11()),
            (Records{{{"*MediaType", "Plain"}, {{"*PageSize", "Letter"}}},
                     {{"*PageSize", "A3"}, {{"*MediaType", "Transparency"}}}}));
  EXPECT_EQ(compiled.Decoded(compiled.Section12()),
            (Records{{{"*MediaType", "Plain"}, {{"*ZQPrintSize", "Letter"}}},
                     {{"*ZQPrintSize", "A3"}, {{"*MediaType", "Transparency"}}}}));
}

}  // namespace

namespace {

// The three statements must decode exactly like the plain named one. SlotOf("Ignored") being -1
// shows that tokens after the fourth are not even interned.
TEST(ConstraintSections, TokenRules) {
  // Tokens split at tabs and spaces; a fifth token and beyond are ignored.
  const std::vector<std::string> sameAsNamed = {
      "*UIConstraints: *Duplex\tDuplexNoTumble  *MediaType\t Transparency",
      "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency Ignored More",
      "*NonUIConstraints: *Duplex DuplexNoTumble *MediaType Transparency",
  };
  for (const std::string& statement : sameAsNamed) {
    SCOPED_TRACE(statement);
    Compiled compiled(statement + "\n");
    EXPECT_EQ(compiled.Decoded(compiled.Section11()),
              (Records{{{"*Duplex", "DuplexNoTumble"}, {{"*MediaType", "Transparency"}}}}));
    EXPECT_EQ(compiled.SlotOf("Ignored"), -1);
  }
  // An option the key does not have stands for every option, as an omitted one does.
  for (const std::string statement : {"*UIConstraints: *MediaType *Duplex DuplexNoTumble",
                                      "*UIConstraints: *MediaType Glossy *Duplex DuplexNoTumble"}) {
    SCOPED_TRACE(statement);
    Compiled compiled(statement + "\n");
    EXPECT_EQ(compiled.Decoded(compiled.Section11()),
              (Records{{{"*MediaType", "Transparency"}, {{"*Duplex", "DuplexNoTumble"}}}}));
  }
}

// A statement of two tokens after one of three: its second key stands for every option
// (and so contributes nothing), whatever option the statement before named there.
TEST(ConstraintSections, ShorterStatementAfterLongerOne) {
  // The non-empty check keeps the equality below from passing trivially with two empty results.
  const std::string longer = "*UIConstraints: *InputSlot *Duplex DuplexTumble\n";
  Compiled both(longer + "*UIConstraints: *MediaType *Duplex\n");
  Compiled alone(longer);
  ASSERT_EQ(both.result, 1);
  EXPECT_EQ(both.Decoded(both.Section11()), alone.Decoded(alone.Section11()));
  EXPECT_FALSE(alone.Decoded(alone.Section11()).empty());
}

// No PPD line can carry such a token, so the parsed statement's value is replaced through
// const_cast before the features and the compile are built from it.
TEST(ConstraintSections, LongTokenIsCutBeforeInterning) {
  // PPD lines are too short for such a token; a value that grew past them is set by hand.
  auto parser = ppd_test::GroupText(kFeatures + "*UIConstraints: *Duplex DuplexNoTumble\n");
  ASSERT_NE(parser->uiConstraints, nullptr);
  ASSERT_EQ(parser->uiConstraints->valued.size(), 1u);
  const std::string longOption(300, 'X');
  const_cast<CPPDStmt*>(parser->uiConstraints->valued[0])->value =
      U("*Duplex DuplexNoTumble *MediaType " + longOption);
  Features features(*parser);
  const ConstraintContext context(features.soup, features.cache, features.keys, InternForSection);
  ConstraintForest forest;
  ASSERT_EQ(CompileConstraints(context, *parser, forest), 1);
  // The 300-unit option is interned cut to its first 254 units: the 254-unit prefix is in the soup
  // and the 255-unit one is not.
  EXPECT_NE(Find(features.soup, longOption.substr(0, 254)).Index(), -1);
  EXPECT_EQ(Find(features.soup, longOption.substr(0, 255)).Index(), -1);
}

// Four statements, made of repeats and mirrors (one of them a NonUIConstraints), give two records
// with one child each. Duplicates merge, and each direction is kept once.
TEST(ConstraintSections, RepeatedAndMirroredStatementsGiveOneChildEach) {
  Compiled compiled(
      "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n"
      "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n"
      "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n"
      "*NonUIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n");
  const Records expected = {{{"*Duplex", "DuplexNoTumble"}, {{"*MediaType", "Transparency"}}},
                            {{"*MediaType", "Transparency"}, {{"*Duplex", "DuplexNoTumble"}}}};
  EXPECT_EQ(compiled.Decoded(compiled.Section11()), expected);
}

// Two keys of 1100 options constrained option by option would be 1.21 million pairs.
TEST(ConstraintSections, TooManyOptionPairsFailTheCompile) {
  // Adds two PickOne keys, A and B, with 1100 options each and no default line.
  std::string ppd = kFeatures;
  for (const std::string key : {"A", "B"}) {
    ppd += "*OpenUI *" + key + ": PickOne\n";
    for (int i = 0; i < 1100; ++i) ppd += "*" + key + " O" + std::to_string(i) + ": \"\"\n";
    ppd += "*CloseUI: *" + key + "\n";
  }
  // *A against one named option gives 1100 links, which is within the limit. *A *B gives 1100 x
  // 1100 = 1,210,000 links, so the compile returns 0 and leaves the forest empty.
  for (const std::string constraint : {"*A *Duplex DuplexNoTumble", "*A *B"}) {
    SCOPED_TRACE(constraint);
    auto parser = ppd_test::GroupText(ppd + "*UIConstraints: " + constraint + "\n");
    Features features(*parser);
    const ConstraintContext context(features.soup, features.cache, features.keys, InternForSection);
    ConstraintForest forest;
    // Only the first constraint ends with DuplexNoTumble, so this check tells the two cases apart.
    const bool withinLimit = constraint.ends_with("DuplexNoTumble");
    EXPECT_EQ(CompileConstraints(context, *parser, forest), withinLimit ? 1 : 0);
    EXPECT_EQ(forest.IsEmpty(), !withinLimit);
  }
}

TEST(ConstraintSections, SizeQueryAndShortBuffer) {
  Compiled compiled("*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n");
  const Bytes section = compiled.Section11();
  // 70 bytes: 46 + 6 + 10 + 8 for one record with one child.
  ASSERT_EQ(section.size(), 70u);
  // The buffer is one byte short. The call must still return the full size and leave every byte as
  // 0xAA.
  Bytes shortBuffer(section.size() - 1, 0xAA);
  EXPECT_EQ(BuildConstraintSection(compiled.Soup(), compiled.Keys(), compiled.forest,
                                   ZQ_PROP_ZQPRINTSIZE, ZQ_PROP_PAGESIZE, shortBuffer.data(),
                                   static_cast<uint32_t>(shortBuffer.size())),
            section.size());
  EXPECT_EQ(shortBuffer, Bytes(section.size() - 1, 0xAA));
}

// Features made by hand, for the normalisation steps on their own.
class HandFeatures {
 public:
  // A key with a default option (empty for none) and its options, in list order.
  void Add(const std::string& key, const std::string& defaultOption,
           const std::vector<std::string>& options) {
    // Every key gets a cache setting, with the none option when no default is given. Only a key
    // with options also gets a forest key, so an empty list makes a feature without options.
    const SoupSlotID keySlot = S(key);
    const FakeSetting setting(keySlot, defaultOption.empty() ? SoupSlotID() : S(defaultOption));
    cache_.Put(&setting, false);
    if (options.empty()) return;
    keys_.SetData(keySlot, CKeyData(keySlot, keySlot, SoupSlotID()));
    for (const std::string& option : options) {
      const FakeSetting valued(keySlot, S(option));
      keys_.AddChild(keySlot, COptData(&valued, SoupSlotID(), SoupSlotID(), SoupSlotID()));
    }
  }

  // The same text interns to the same slot, so S also looks up slots added earlier; the tests
  // compare against it that way.
  SoupSlotID S(const std::string& text) { return soup_.InternString(U(text)); }
  SoupSlotPair P(const std::string& key, const std::string& option) {
    // An empty option text becomes the none slot, giving the pair that stands for every option of
    // the key.
    return {S(key), option.empty() ? SoupSlotID() : S(option)};
  }
  CBaseSoup& Soup() { return soup_; }
  const KeyOptionForest& Keys() const { return keys_; }
  // A context of the features added so far.
  ConstraintContext Context() { return ConstraintContext(soup_, cache_, keys_, InternForSection); }

  // The text of `pair`, its absent option empty.
  Pair TextOf(const SoupSlotPair& pair) {
    return {Text(soup_, pair.first.Index()), Text(soup_, pair.second.Index())};
  }
  Pair TextOf(const ConstraintContext& context, ConstraintContext::PairId id) {
    return TextOf(context.Pair(id));
  }
  // The id of a pair the context numbers; the test fails when it has none.
  ConstraintContext::PairId Id(const ConstraintContext& context, const Pair& pair) {
    // A missing pair fails the test and falls back to id 0, so the remaining checks still run.
    const std::optional<ConstraintContext::PairId> id = context.Find(P(pair.first, pair.second));
    EXPECT_TRUE(id.has_value()) << pair.first << " " << pair.second;
    return id.value_or(0);
  }

  // Builds a fresh context on each call, holding the features added so far. It lists the option
  // texts that OptionsButNeutral gives for the key's every-option pair.
  std::vector<std::string> OptionsButNeutral(const std::string& key) {
    const ConstraintContext context = Context();
    std::vector<std::string> texts;
    for (const ConstraintContext::PairId id : context.OptionsButNeutral(Id(context, {key, ""}))) {
      texts.push_back(TextOf(context, id).second);
    }
    return texts;
  }

  // Links (node key, node option) -> (child key, child option) grouped by node as a forest
  // would hold them: nodes in ascending order, each node's children in the order given.
  ConstraintLinks Links(const ConstraintContext& context,
                        const std::vector<std::pair<Pair, Pair>>& texts) {
    ConstraintLinks links;
    for (const auto& [node, child] : texts) {
      links.push_back({Id(context, node), Id(context, child)});
    }
    // A stable sort by node id keeps each node's links together and in the order given, which Dump
    // and the normalise steps expect.
    std::stable_sort(
        links.begin(), links.end(),
        [](const ConstraintLink& a, const ConstraintLink& b) { return a.node < b.node; });
    return links;
  }

  // Every node with its children, as texts.
  Records Dump(const ConstraintContext& context, const ConstraintLinks& links) {
    Records records;
    for (const ConstraintLink& link : links) {
      const Pair node = TextOf(context, link.node);
      // A new record starts whenever the node changes, so the links must already be grouped by
      // node.
      if (records.empty() || records.back().node != node) records.push_back({node, {}});
      records.back().children.push_back(TextOf(context, link.child));
    }
    return records;
  }

 private:
  CStrSoupTmplt<LessSensitive> soup_;
  KVCache cache_;
  KeyOptionForest keys_;
};

TEST(ConstraintNeutralOption, FirstNeutralOptionIsLeftOut) {
  struct Case {
    std::string defaultOption;
    std::vector<std::string> options, expected;
  };
  // The cases show the rule: the first option in list order that is the default or is named None,
  // Off or False is left out, along with its repeats. With default B, None comes before B and goes
  // while Off and B stay. With default A over A, False, A, both A go. With no such option, nothing
  // goes.
  const std::vector<Case> cases = {
      {"Upper", {"Upper", "Lower", "Manual"}, {"Lower", "Manual"}},
      {"B", {"A", "None", "Off", "B"}, {"A", "Off", "B"}},  // the first one decides
      {"", {"A", "False", "B"}, {"A", "B"}},
      {"", {"A", "B"}, {"A", "B"}},
      {"A", {"A", "False", "A"}, {"False"}},  // later options of the same slot go too
      {"Lower", {"Off"}, {}},
  };
  for (const Case& c : cases) {
    HandFeatures features;
    features.Add("*Key", c.defaultOption, c.options);
    EXPECT_EQ(features.OptionsButNeutral("*Key"), c.expected)
        << ::testing::PrintToString(c.options);
  }
}

TEST(ConstraintContext, NumbersThePairsOfKeysWithOptions) {
  HandFeatures f;
  // *B repeats b2 and has no default. *A has default a1. *Plain has a setting but no options.
  f.Add("*B", "", {"b2", "b1", "b2"});
  f.Add("*A", "a1", {"a1", "a2"});
  f.Add("*Plain", "", {});  // a feature without options
  const ConstraintContext context = f.Context();

  // Each key with options: (key, -1), then its options in ascending slot order.
  std::vector<Pair> numbered;
  // Every id round-trips through Pair and Find, and EveryOption of any id gives its key's (key,
  // none) pair.
  for (ConstraintContext::PairId id = 0; id < context.PairCount(); ++id) {
    numbered.push_back(f.TextOf(context, id));
    EXPECT_EQ(context.Find(context.Pair(id)), id);
    EXPECT_EQ(f.TextOf(context, context.EveryOption(id)), (Pair{numbered.back().first, ""}));
  }
  // Keys with options come in slot order, *B first since it was interned first. Each key is
  // numbered as (key, none) followed by its distinct options by slot. The repeated b2 gets one
  // number, and *Plain gets none.
  EXPECT_EQ(numbered,
            (std::vector<Pair>{
                {"*B", ""}, {"*B", "b2"}, {"*B", "b1"}, {"*A", ""}, {"*A", "a1"}, {"*A", "a2"}}));
  EXPECT_TRUE(context.IsEveryOption(f.Id(context, {"*A", ""})));
  // An option slot of -3 is also found as the key's every-option pair.
  EXPECT_EQ(context.Find({f.S("*A"), Slot(-3)}), f.Id(context, {"*A", ""}));
  EXPECT_FALSE(context.IsEveryOption(f.Id(context, {"*A", "a2"})));

  // Options in list order with repeats; the neutral one left out where asked for.
  const auto texts = [&](std::span<const ConstraintContext::PairId> ids) {
    std::vector<std::string> options;
    for (const ConstraintContext::PairId id : ids) options.push_back(f.TextOf(context, id).second);
    return options;
  };
  // Options keeps list order including the repeat, and FindOption works from any pair of the key.
  // OptionCount also counts the repeat, giving 3 for *B.
  EXPECT_EQ(texts(context.Options(f.Id(context, {"*B", ""}))),
            (std::vector<std::string>{"b2", "b1", "b2"}));
  EXPECT_EQ(context.FindOption(f.Id(context, {"*B", "b2"}), f.S("b1")),
            f.Id(context, {"*B", "b1"}));
  EXPECT_FALSE(context.FindOption(f.Id(context, {"*B", ""}), f.S("a1")));
  EXPECT_EQ(context.OptionCount(f.Id(context, {"*B", "b1"})), 3u);
  // From (A, a2), the default a1 is the neutral option and is left out, leaving a2 alone.
  EXPECT_EQ(texts(context.OptionsButNeutral(f.Id(context, {"*A", "a2"}))),
            (std::vector<std::string>{"a2"}));

  // What has no number.
  for (const Pair& pair : std::vector<Pair>{{"*A", "b1"}, {"*Plain", ""}, {"*Unknown", ""}}) {
    // An option of another key, a key without options, and an unknown key all have no pair number.
    EXPECT_FALSE(context.Find(f.P(pair.first, pair.second))) << pair.first << " " << pair.second;
  }
  EXPECT_FALSE(context.Find({SoupSlotID(), SoupSlotID()}));
  // A key counts as a feature by its cache setting: *Plain counts without options, while an option
  // text or the none slot does not.
  EXPECT_TRUE(context.IsFeature(f.S("*Plain")));
  EXPECT_TRUE(context.IsFeature(f.S("*A")));
  EXPECT_FALSE(context.IsFeature(f.S("b1")));
  EXPECT_FALSE(context.IsFeature(SoupSlotID()));
}

// An option without a setting has slot -1: it is the pair (key, -1), as FindChild of the
// key forest finds it for option -1.
TEST(ConstraintContext, AnOptionWithoutSettingIsTheEveryOptionPair) {
  CStrSoupTmplt<LessSensitive> soup;
  KVCache cache;
  KeyOptionForest keys;
  // Keys and options here are raw slot numbers; nothing is interned in the soup.
  const FakeSetting valued(Slot(7), Slot(8));
  // The second option has no setting, so it becomes (7, -1), the same pair as key 7's every-option
  // pair.
  keys.AddChildren(Slot(7), {COptData(&valued, SoupSlotID(), SoupSlotID(), SoupSlotID()),
                             COptData(nullptr, SoupSlotID(), SoupSlotID(), SoupSlotID())});
  keys.AddChildren(Slot(9), KeyOptionForest::ChildList{});  // a list without options
  const ConstraintContext context(soup, cache, keys, InternForSection);
  // Three pairs: (7, -1), (7, 8) and (9, -1). The settingless option adds no pair of its own.
  ASSERT_EQ(context.PairCount(), 3u);
  // Key 7's options in list order: option 8 is id 1, and the settingless option is id 0, the
  // every-option pair itself.
  const auto options = context.Options(0);
  EXPECT_EQ(std::vector<ConstraintContext::PairId>(options.begin(), options.end()),
            (std::vector<ConstraintContext::PairId>{1, 0}));
  // Key 9 is numbered even though its list is empty, and it has no options.
  EXPECT_EQ(context.Find({Slot(9), SoupSlotID()}), 2u);
  EXPECT_TRUE(context.Options(2).empty());
  EXPECT_FALSE(context.IsFeature(Slot(7)));  // options, but no default setting
}

// Enough pairs to grow the table several times; pairs that differ in one half or that
// swap their halves are told apart.
TEST(SlotPairIndex, FindsEveryPairWithItsNumber) {
  SlotPairIndex index;
  EXPECT_FALSE(index.Find({Slot(0), Slot(0)}));
  uint32_t number = 0;
  // 41 keys from -1 to 39 times 32 options from -2 to 29 give 1312 pairs, numbered in insertion
  // order while the table grows.
  for (int32_t key = -1; key < 40; ++key) {
    for (int32_t option = -2; option < 30; ++option)
      index.Insert({Slot(key), Slot(option)}, number++);
  }
  ASSERT_EQ(index.Size(), number);
  number = 0;
  for (int32_t key = -1; key < 40; ++key) {
    for (int32_t option = -2; option < 30; ++option) {
      ASSERT_EQ(index.Find({Slot(key), Slot(option)}), number++) << key << " " << option;
    }
  }
  // Each absent pair has at least one half outside the inserted ranges. In (30, 39), for example,
  // the option lies past 29.
  for (const SoupSlotPair& absent : {SoupSlotPair{Slot(40), Slot(0)},
                                     {Slot(0), Slot(30)},
                                     {Slot(-2), Slot(-1)},
                                     {Slot(30), Slot(39)}}) {
    EXPECT_FALSE(index.Contains(absent)) << absent.first.Index() << " " << absent.second.Index();
  }
}

TEST(SlotPairIndex, APairHeldKeepsItsFirstNumber) {
  SlotPairIndex index;
  // Re-inserting a held pair keeps its first number, 7, and leaves the size at 1. The order of the
  // halves matters.
  index.Insert({Slot(3), Slot(4)}, 7);
  index.Insert({Slot(3), Slot(4)}, 9);
  EXPECT_EQ(index.Size(), 1u);
  EXPECT_EQ(index.Find({Slot(3), Slot(4)}), 7u);
  EXPECT_FALSE(index.Find({Slot(4), Slot(3)}));
}

// Making room after pairs were added keeps them; asking for less room changes nothing.
TEST(SlotPairIndex, ReservingKeepsThePairsHeld) {
  SlotPairIndex index;
  index.Insert({Slot(1), Slot(2)}, 5);
  index.Insert({Slot(2), Slot(1)}, 6);
  // Growing to 5000 after two inserts, then asking for 1, keeps both pairs and their numbers; (1,
  // 2) and (2, 1) stay distinct.
  index.Reserve(5000);
  index.Reserve(1);
  EXPECT_EQ(index.Find({Slot(1), Slot(2)}), 5u);
  EXPECT_EQ(index.Find({Slot(2), Slot(1)}), 6u);
  EXPECT_EQ(index.Size(), 2u);
}

TEST(ConstraintTokens, EachTokenIsWorkedOutOnce) {
  HandFeatures f;
  f.Add("*A", "a1", {"a1", "a2"});
  f.Add("*Plain", "", {});
  const ConstraintContext context = f.Context();
  // Each token records what the context says for its text: its slot, whether it is a feature, and
  // the key's every-option pair when the key has options.
  ConstraintTokens tokens(context);

  const ConstraintToken key = tokens.Intern(u"*A");
  EXPECT_EQ(key.slot, f.S("*A"));
  EXPECT_TRUE(key.isFeature);
  EXPECT_EQ(key.everyOption, context.Find({f.S("*A"), SoupSlotID()}));
  // *Plain is a feature but has no every-option pair, since it has no options. a2 is an option
  // text, so it is neither.
  const ConstraintToken plain = tokens.Intern(u"*Plain");
  EXPECT_TRUE(plain.isFeature);
  EXPECT_FALSE(plain.everyOption);
  const ConstraintToken option = tokens.Intern(u"a2");
  EXPECT_EQ(option.slot, f.S("a2"));
  EXPECT_FALSE(option.isFeature);
  EXPECT_FALSE(option.everyOption);
  EXPECT_EQ(tokens.Count(), 3u);

  // An equal text from other storage is the same token; the soup is not asked again.
  const std::u16string again = u"x*A";
  const uint32_t strings = f.Soup().GetCount();
  EXPECT_EQ(tokens.Intern(std::u16string_view(again).substr(1)).slot, key.slot);
  EXPECT_EQ(tokens.Count(), 3u);
  EXPECT_EQ(f.Soup().GetCount(), strings);
}

// Far more tokens than the table first holds, differing in their last unit only: each
// keeps its own slot through the growth.
TEST(ConstraintTokens, ManyTokensKeepTheirSlots) {
  HandFeatures f;
  const ConstraintContext context = f.Context();
  ConstraintTokens tokens(context);
  // 2000 texts with one-unit suffixes starting at 'A', so they differ only in their last unit.
  std::vector<std::u16string> texts;
  for (char16_t unit = 0; unit < 2000; ++unit)
    texts.push_back(u"*Token" + std::u16string(1, u'A' + unit));
  for (const std::u16string& text : texts) tokens.Intern(text);
  EXPECT_EQ(tokens.Count(), texts.size());
  for (const std::u16string& text : texts) {
    const ConstraintToken token = tokens.Intern(text);
    // Each token's slot equals the soup's own slot for its text, so growth mixed no entries up.
    // With no features added, none of them is a feature.
    ASSERT_EQ(token.slot, f.Soup().Find(text.c_str()));
    EXPECT_FALSE(token.isFeature);
  }
  EXPECT_EQ(tokens.Count(), texts.size());
}

// A token the soup cannot take has no slot, and is not offered again.
TEST(ConstraintTokens, WithoutInterningNoSlot) {
  CStrSoupTmplt<LessSensitive> soup;
  KVCache cache;
  KeyOptionForest keys;
  // With nullptr as the interning function, the token is still counted but has no slot. The second
  // Intern reuses it instead of trying again, so the count stays 1.
  const ConstraintContext context(soup, cache, keys, nullptr);
  ConstraintTokens tokens(context);
  EXPECT_TRUE(tokens.Intern(u"*A").slot.IsNone());
  EXPECT_TRUE(tokens.Intern(u"*A").slot.IsNone());
  EXPECT_EQ(tokens.Count(), 1u);
}

TEST(ConstraintNormalise, CollapseGroupsChildrenByKeyAndOption) {
  HandFeatures f;
  f.Add("*A", "", {"a1", "a2"});
  f.Add("*B", "", {"b1", "b2", "b3"});
  f.Add("*C", "", {"c1"});
  const ConstraintContext context = f.Context();
  // a1's children b3, b1, b3 and c1 become b1 and b3 once each, with b1 first. c1, the only option
  // of *C, becomes (*C, none). a2 holds all three options of *B, so its children become (*B,
  // none).
  const ConstraintLinks source = f.Links(context, {{{"*A", "a1"}, {"*B", "b3"}},
                                                   {{"*A", "a1"}, {"*B", "b1"}},
                                                   {{"*A", "a1"}, {"*B", "b3"}},
                                                   {{"*A", "a1"}, {"*C", "c1"}},
                                                   {{"*A", "a2"}, {"*B", "b1"}},
                                                   {{"*A", "a2"}, {"*B", "b2"}},
                                                   {{"*A", "a2"}, {"*B", "b3"}}});
  // Collapse replaces whatever the destination held before.
  ConstraintLinks destination = f.Links(context, {{{"*C", "c1"}, {"*A", "a1"}}});  // emptied
  Collapse(context, source, destination);
  EXPECT_EQ(f.Dump(context, destination),
            (Records{{{"*A", "a1"}, {{"*B", "b1"}, {"*B", "b3"}, {"*C", ""}}},
                     {{"*A", "a2"}, {{"*B", ""}}}}));
}

TEST(ConstraintNormalise, TransposeTurnsEveryLink) {
  HandFeatures f;
  f.Add("*A", "", {"a1", "a2"});
  f.Add("*B", "", {"b1"});
  f.Add("*C", "", {"c1"});
  const ConstraintContext context = f.Context();
  // Each node -> child link becomes child -> node, grouped by the new node: b1 gets a1 and a2, and
  // (*C, none) gets a1 and b1.
  const ConstraintLinks source = f.Links(context, {{{"*A", "a1"}, {"*B", "b1"}},
                                                   {{"*A", "a1"}, {"*C", ""}},
                                                   {{"*A", "a2"}, {"*B", "b1"}},
                                                   {{"*B", "b1"}, {"*C", ""}}});
  ConstraintLinks destination;
  Transpose(context, source, destination);
  EXPECT_EQ(f.Dump(context, destination), (Records{{{"*B", "b1"}, {{"*A", "a1"}, {"*A", "a2"}}},
                                                   {{"*C", ""}, {{"*A", "a1"}, {"*B", "b1"}}}}));
}

TEST(ConstraintNormalise, ExpandKeepsOnlySingleOptions) {
  HandFeatures f;
  f.Add("*A", "", {"a1", "a2"});
  f.Add("*B", "b2", {"b1", "b2", "b3"});
  f.Add("*N", "", {"Off"});
  const ConstraintContext context = f.Context();
  // (*A, none) as a node is dropped. (*B, none) under a1 expands to b1 and b3 without the default
  // b2, and duplicates of the earlier b3 stay. (*N, none) expands to nothing since Off is neutral,
  // so a2 keeps no record.
  const ConstraintLinks source = f.Links(context, {
                                                      {{"*A", ""}, {"*B", "b1"}},  // dropped
                                                      {{"*A", "a1"}, {"*B", "b3"}},
                                                      {{"*A", "a1"}, {"*B", ""}},
                                                      {{"*A", "a1"}, {"*A", "a2"}},
                                                      {{"*A", "a2"}, {"*N", ""}},  // no child left
                                                  });
  // Expand also replaces the destination's previous contents.
  ConstraintLinks destination = f.Links(context, {{{"*N", "Off"}, {"*A", "a1"}}});  // emptied
  Expand(context, source, destination);
  EXPECT_EQ(f.Dump(context, destination),
            (Records{{{"*A", "a1"}, {{"*B", "b3"}, {"*B", "b1"}, {"*B", "b3"}, {"*A", "a2"}}}}));
}

// Links in any order, grouped by node without reordering a node's links.
TEST(ConstraintNormalise, GroupByNodeKeepsTheOrderOfEachNode) {
  HandFeatures f;
  f.Add("*A", "", {"a1", "a2"});
  f.Add("*B", "", {"b1", "b2"});
  const ConstraintContext context = f.Context();
  const auto id = [&](const std::string& key, const std::string& option) {
    return f.Id(context, {key, option});
  };
  // The given order interleaves the two nodes. GroupByNode puts (*A, a1) first and keeps each
  // node's children as given: b2 then b1, and a2 then a1.
  ConstraintLinks links = {{id("*B", "b2"), id("*A", "a2")},
                           {id("*A", "a1"), id("*B", "b2")},
                           {id("*B", "b2"), id("*A", "a1")},
                           {id("*A", "a1"), id("*B", "b1")}};
  GroupByNode(context, links);
  EXPECT_EQ(f.Dump(context, links), (Records{{{"*A", "a1"}, {{"*B", "b2"}, {"*B", "b1"}}},
                                             {{"*B", "b2"}, {{"*A", "a2"}, {"*A", "a1"}}}}));
}

// The settings of one PPD file, compiled; the cache file would go to a scratch directory.
class CompiledSettings {
 public:
  // dir_ is declared before cachePath_ because the path is made from it. The plugins are declared
  // before settings_, which takes their addresses.
  explicit CompiledSettings(const std::string& ppd)
      : cachePath_(U(dir_.Path("test.PBJ"))),
        cachePlugIn_(cachePath_),
        settings_(U(ppd), &ppdPlugIn_, &cachePlugIn_, nullptr, nullptr, cachePath_) {}

  int Compile() { return settings_.Compile(); }
  // A section the compile did not store gives nullopt, and so does a malformed one. A present
  // section with no records gives an empty list.
  std::optional<Records> Decoded(size_t index) const {
    const CfgSection& section = settings_.sections[index];
    if (!section.IsPresent()) return std::nullopt;
    return Decode(Bytes(section.block.get(), section.block.get() + section.size), settings_.soup);
  }
  // Whether the key of `pair` has its option.
  bool Defines(const Pair& pair) const {
    // Looks the option up among the key's forest children. Text the soup lacks maps to a -1 slot,
    // and an empty option text maps to the none slot.
    return settings_.keys.FindChild(Find(settings_.soup, pair.first),
                                    Find(settings_.soup, pair.second)) != nullptr;
  }

 private:
  ppd_test::ScratchDir dir_;
  std::u16string cachePath_;
  PPDParser::CFileIOPlugIn ppdPlugIn_;
  PPDParser::CFileIOPlugIn cachePlugIn_;
  CfgSettings settings_;
};

// The statements through the real compile of the settings: default settings and options
// made by the feature-setting factory from the compiled records.
TEST(ConstraintPipeline, CompiledSettingsStoreTheSections) {
  struct Case {
    std::string statements;
    Records section11, section12;
  };
  // Through the full compile, sections 11 and 12 match the direct builds above, with page-size
  // keys traded the same way. The empty cases need a present section with no records, since {}
  // only equals an engaged optional.
  const std::vector<Case> cases = {
      {"*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n",
       {{{"*Duplex", "DuplexNoTumble"}, {{"*MediaType", "Transparency"}}}},
       {{{"*Duplex", "DuplexNoTumble"}, {{"*MediaType", "Transparency"}}}}},
      {"*UIConstraints: *InputSlot *Duplex DuplexNoTumble\n",
       {{{"*InputSlot", "Lower"}, {{"*Duplex", "DuplexNoTumble"}}},
        {{"*InputSlot", "Manual"}, {{"*Duplex", "DuplexNoTumble"}}}},
       {{{"*InputSlot", "Lower"}, {{"*Duplex", "DuplexNoTumble"}}},
        {{"*InputSlot", "Manual"}, {{"*Duplex", "DuplexNoTumble"}}}}},
      {"*UIConstraints: *Duplex DuplexNoTumble *InputSlot\n", {}, {}},
      {"*UIConstraints: *PageSize Letter *MediaType Transparency\n",
       {{{"*PageSize", "Letter"}, {{"*MediaType", "Transparency"}}}},
       {{{"*ZQPrintSize", "Letter"}, {{"*MediaType", "Transparency"}}}}},
      {"*UIConstraints: *ZQPrintSize A3 *MediaType Transparency\n",
       {{{"*PageSize", "A3"}, {{"*MediaType", "Transparency"}}}},
       {{{"*ZQPrintSize", "A3"}, {{"*MediaType", "Transparency"}}}}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    ppd_test::ScratchDir dir;
    // Each case writes its own PPD into a fresh scratch directory, while the settings keep their
    // cache file in another one.
    CompiledSettings compiled(dir.Write("test.ppd", kFeatures + c.statements));
    ASSERT_EQ(compiled.Compile(), 1);
    EXPECT_EQ(compiled.Decoded(11), c.section11);
    EXPECT_EQ(compiled.Decoded(12), c.section12);
  }
}

// Lists the .ppd files of CORPUS_DIR sorted by path, so test order and names stay stable. The
// error code stops a missing directory from throwing and gives an empty list instead.
std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(CORPUS_DIR, error)) {
    if (item.path().extension() == ".ppd") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ConstraintCorpus : public testing::TestWithParam<std::filesystem::path> {};

// googletest takes only letters, digits and underscores in test names, so every other character of
// the file stem becomes '_'.
std::string TestName(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Looks for *UIConstraints: right after a newline. *NonUIConstraints lines therefore do not count,
// and neither does a statement on the very first line.
bool HasConstraintStatements(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find("\n*UIConstraints:") != std::string::npos;
}

// Both sections decode, hold the same constraints under their own page-size keyword, and
// name only options the PPD defines; a PPD with constraint statements keeps some.
TEST_P(ConstraintCorpus, SectionsDecode) {
  CompiledSettings compiled(GetParam().string());
  ASSERT_EQ(compiled.Compile(), 1);
  const auto records11 = compiled.Decoded(11);
  const auto records12 = compiled.Decoded(12);
  ASSERT_TRUE(records11 && records12);
  // The two sections must hold the same number of records. Only section 11's names are then
  // checked against the options the PPD defines.
  EXPECT_EQ(records11->size(), records12->size());
  for (const Record& record : *records11) {
    EXPECT_TRUE(compiled.Defines(record.node)) << record.node.first << " " << record.node.second;
    for (const Pair& child : record.children) {
      EXPECT_TRUE(compiled.Defines(child)) << child.first << " " << child.second;
    }
  }
  // A PPD with *UIConstraints statements must keep at least one record, and one without them must
  // keep none.
  EXPECT_EQ(records11->empty(), !HasConstraintStatements(GetParam()));
}

// An empty corpus gives no instances, and the macro after this line keeps googletest from
// reporting that as an error.
INSTANTIATE_TEST_SUITE_P(Files, ConstraintCorpus, testing::ValuesIn(CorpusFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConstraintCorpus);

}  // namespace
