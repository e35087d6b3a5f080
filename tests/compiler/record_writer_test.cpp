// Compiled feature records and blocks, byte for byte.
#include "compiler/record_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "compiler/cfg_settings.h"
#include "model/record_layout.h"
#include "model/str_soup.h"

using namespace PPDParser;

namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes, built field by field in little-endian order.
struct ByteBuilder {
  // Holds the expected record bytes; the test compares them whole against the writer's output, so
  // any missing, extra or misplaced field fails the test.
  Bytes bytes;
  // Writes only the low 16 bits, low byte first, so U16(0x12345) gives 0x45 then 0x23.
  ByteBuilder& U16(uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
  }
  // Splits the value into two 16-bit halves, low half first, which gives four bytes in
  // little-endian order.
  ByteBuilder& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  ByteBuilder& F64(double value) {
    uint64_t bits;
    // memcpy copies the double's bit pattern without type punning; the 64 bits then go out low
    // word first.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
};

// The id a record holds where a field has no string, such as an empty translation or a missing
// default.
constexpr uint32_t kNone = 0xFFFF;

// Every write in a test uses the same soup, so Id can look up what an earlier write interned.
class RecordTest : public ::testing::Test {
 protected:
  const CPPDStmt* Statement(std::u16string option, std::u16string translation, std::u16string value,
                            int modifier = kModifierNone) {
    // A deque keeps references valid across emplace_back, so pointers already handed to entries
    // stay usable as more statements are added.
    CPPDStmt& statement = statements_.emplace_back();
    statement.option = std::move(option);
    statement.optionTranslation = std::move(translation);
    statement.value = std::move(value);
    statement.modifier = modifier;
    statement.valueCount = 1;
    return &statement;
  }
  const CPPDStmt* Valued(std::u16string value) { return Statement(u"", u"", std::move(value)); }
  const CPPDStmt* Default(std::u16string value) {
    return Statement(u"", u"", std::move(value), kModifierDefault);
  }

  // The id the soup gave `text` while the record was written.
  uint32_t Id(const char16_t* text) {
    // Find only looks up and never interns; a none slot means the writer never interned that text.
    const SoupSlotID slot = soup_.Find(text);
    EXPECT_FALSE(slot.IsNone()) << "not interned";
    return static_cast<uint32_t>(slot.Index());
  }

  Bytes Write(const CPPDEntry& entry) {
    // The buffer is filled with 0xEE, so any byte within the returned size that the writer skipped
    // shows up in the comparison.
    Bytes out(RecordSizeBound(entry) + 8, 0xEE);
    const uint32_t size = WriteRecord(entry, CfgSettings::InternForSection, &soup_, out.data(),
                                      static_cast<uint32_t>(out.size()));
    // A return of 0 leaves an empty vector, which the refusal checks look for.
    out.resize(size);
    return out;
  }

  CStrSoupTmplt<LessSensitive> soup_;
  std::deque<CPPDStmt> statements_;
};

// An option record is a 16-byte head (kind, byte size, name, translation, a field written as none,
// default), then two counts, an 8-byte row per option and 2 bytes per valued statement: 16 + 2*8 +
// 1*2 = 34.
TEST_F(RecordTest, OptionRecordWithListedDefault) {
  CPPDEntry entry(kEntryOptions, u"*PageSize");
  entry.translation = u"Page Size";
  entry.options = {Statement(u"A4", u"A4 paper", u"a4 code"),
                   Statement(u"Letter", u"", u"letter code")};
  entry.valued = {Valued(u"10 AnySetup *PageSize")};
  // The default names a listed option, so no row is added and the row count stays 2.
  entry.defaultStatement = Default(u"A4");
  const Bytes written = Write(entry);
  ByteBuilder expected;
  expected.U16(0).U16(34).U16(Id(u"*PageSize")).U16(Id(u"Page Size")).U16(kNone).U16(Id(u"A4"));
  expected.U16(2).U16(1);
  // A row holds the option, the translation, the invocation and the invocation again; the Letter
  // row shows that an empty translation becomes kNone.
  expected.U16(Id(u"A4")).U16(Id(u"A4 paper")).U16(Id(u"a4 code")).U16(Id(u"a4 code"));
  expected.U16(Id(u"Letter")).U16(kNone).U16(Id(u"letter code")).U16(Id(u"letter code"));
  expected.U16(Id(u"10 AnySetup *PageSize"));
  EXPECT_EQ(written, expected.bytes);
}

TEST_F(RecordTest, OptionRecordWithUnlistedDefaultGetsAnExtraRow) {
  CPPDEntry entry(kEntryOptions, u"*PageSize");
  entry.options = {Statement(u"A4", u"", u"a4 code"), Statement(u"Letter", u"", u"letter code")};
  entry.valued = {Valued(u"first"), Valued(u"second")};
  // A3 is not among the options, so a third row holding only its name is appended: 16 + 3*8 + 2*2
  // = 44 bytes.
  entry.defaultStatement = Default(u"A3");
  const Bytes written = Write(entry);
  ByteBuilder expected;
  expected.U16(0).U16(16 + 3 * 8 + 2 * 2).U16(Id(u"*PageSize")).U16(kNone).U16(kNone);
  expected.U16(Id(u"A3")).U16(3).U16(2);
  expected.U16(Id(u"A4")).U16(kNone).U16(Id(u"a4 code")).U16(Id(u"a4 code"));
  expected.U16(Id(u"Letter")).U16(kNone).U16(Id(u"letter code")).U16(Id(u"letter code"));
  expected.U16(Id(u"A3")).U16(kNone).U16(kNone).U16(kNone);
  expected.U16(Id(u"first")).U16(Id(u"second"));
  EXPECT_EQ(written, expected.bytes);
}

TEST_F(RecordTest, OptionRecordWithoutDefaultOrOptions) {
  CPPDEntry entry(kEntryOptions, u"*Plain");
  entry.valued = {Valued(u"value")};
  const Bytes written = Write(entry);
  ByteBuilder expected;
  // With no options and no default, the head keeps its 16 bytes: zero rows and one valued
  // statement give 16 + 2 = 18.
  expected.U16(0).U16(18).U16(Id(u"*Plain")).U16(kNone).U16(kNone).U16(kNone).U16(0).U16(1);
  expected.U16(Id(u"value"));
  EXPECT_EQ(written, expected.bytes);
}

TEST_F(RecordTest, SameTextSameId) {
  CPPDEntry entry(kEntryOptions, u"*Duplex");
  entry.options = {Statement(u"None", u"None", u"None")};
  const Bytes written = Write(entry);
  ASSERT_EQ(written.size(), 24u);
  // Name first, then the option row: option, translation and invocation share one id.
  EXPECT_EQ(Id(u"*Duplex"), 0u);
  EXPECT_EQ(Id(u"None"), 1u);
  // Bytes 16, 18 and 20 are the low bytes of the row's option, translation and invocation; all
  // three hold id 1.
  EXPECT_EQ(written[16], 1);
  EXPECT_EQ(written[18], 1);
  EXPECT_EQ(written[20], 1);
  // Three uses of "None" add only one soup entry.
  EXPECT_EQ(soup_.GetCount(), 2u);
}

TEST_F(RecordTest, OptionFeatureTooLargeForItsSizeFieldHasNoRecord) {
  CPPDEntry entry(kEntryOptions, u"*Huge");
  const CPPDStmt* option = Statement(u"X", u"", u"x");
  // One pointer is repeated 8190 times; that needs 65536 bytes, one more than the 16-bit size
  // field holds, so no record is written, while 8189 rows (65528 bytes) fit.
  entry.options.assign(8190, option);  // 16 + 8 * 8190 = 65536 bytes
  EXPECT_TRUE(Write(entry).empty());
  entry.options.resize(8189);
  EXPECT_EQ(Write(entry).size(), 16u + 8 * 8189);
}

struct RangeCase {
  const char* name;
  int kind;
  std::u16string value;
  std::u16string defaultValue;  // empty: no default statement
  bool recorded;
  // When a default statement is present, its value replaces the fourth number; numbers the value
  // lacks are written as 0.
  std::array<double, 4> numbers;  // minimum, maximum, third, default
  // The fifth number is stored as an int32, truncated toward zero (-7.9 gives -7) and saturated at
  // the int32 maximum (1e20).
  int32_t fifth;
  // The template is the text after the colon with its blanks kept ("  : t" gives " t"); an empty
  // one is stored as kNone.
  const char16_t* templateText;  // null: no template
};

TEST_F(RecordTest, RangeRecords) {
  const RangeCase cases[] = {
      {"three numbers",
       kEntryRange,
       u"(1;999;5):%d copies",
       u"",
       true,
       {1, 999, 5, 0},
       0,
       u"%d copies"},
      {"with a default",
       kEntryRange,
       u"(1;999;5):%d copies",
       u"25",
       true,
       {1, 999, 5, 25},
       0,
       u"%d copies"},
      {"five numbers, blanks",
       kEntryFloatRange,
       u"  (0.5; 10.25;0.125;2.5;-7.9)  : t",
       u"",
       true,
       {0.5, 10.25, 0.125, 2.5},
       -7,
       u" t"},
      {"default over fourth",
       kEntryFloatRange,
       u"(0;1;2;3;4):t",
       u" 12.7",
       true,
       {0, 1, 2, 12.7},
       4,
       u"t"},
      {"sixth ignored", kEntryRange, u"(1;2;3;4;5;6):t", u"", true, {1, 2, 3, 4}, 5, u"t"},
      {"empty template", kEntryRange, u"(1;2;3):", u"", true, {1, 2, 3, 0}, 0, nullptr},
      {"huge fifth saturates",
       kEntryRange,
       u"(1;2;3;4;1e20):t",
       u"",
       true,
       {1, 2, 3, 4},
       std::numeric_limits<int32_t>::max(),
       u"t"},
      {"no colon", kEntryRange, u"(1;2;3) t", u"", false, {}, 0, nullptr},
      {"colon in tuple", kEntryRange, u"(1;2:3):t", u"", false, {}, 0, nullptr},
      {"no opening", kEntryRange, u"1;2;3):t", u"", false, {}, 0, nullptr},
      {"no closing", kEntryRange, u"(1;2;3", u"", false, {}, 0, nullptr},
      {"empty", kEntryRange, u"", u"", false, {}, 0, nullptr},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPPDEntry entry(c.kind, u"*Copies");
    entry.translation = u"Copies";
    // A second valued statement is added to show that only the first is parsed.
    entry.valued = {Valued(c.value), Valued(u"ignored")};
    if (!c.defaultValue.empty()) entry.defaultStatement = Default(c.defaultValue);
    const Bytes written = Write(entry);
    if (!c.recorded) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    ByteBuilder expected;
    // A range record is seven 16-bit fields, four doubles and an int32: 14 + 32 + 4 = 50 bytes,
    // with the entry's own kind in the first field.
    expected.U16(static_cast<uint32_t>(c.kind)).U16(50).U16(Id(u"*Copies")).U16(Id(u"Copies"));
    expected.U16(0).U16(c.templateText ? Id(c.templateText) : kNone).U16(3);
    for (const double number : c.numbers) expected.F64(number);
    expected.U32(static_cast<uint32_t>(c.fifth));
    EXPECT_EQ(written, expected.bytes);
  }
}

// Without a valued statement there is no text to parse, so no record.
TEST_F(RecordTest, RangeWithoutValuedStatementHasNoRecord) {
  CPPDEntry entry(kEntryRange, u"*Copies");
  EXPECT_TRUE(Write(entry).empty());
}

TEST_F(RecordTest, NoteRecords) {
  struct NoteCase {
    const char* name;
    std::vector<std::u16string> valued;
    std::u16string defaultValue;
    bool recorded;
    const char16_t* params;
    const char16_t* templateText;
    const char16_t* commentTemplate;
    // This is the number before the colon; trailing text is ignored ("7 chars" gives 7) and -1 is
    // stored as 0xFFFF.
    uint32_t maxLength;
  };
  // With three statements the second is the comment template and the third the template; with two,
  // the second is the template.
  const NoteCase cases[] = {
      {"three statements",
       {u" 255 :note", u"comment %s", u"feature %s"},
       u"hello",
       true,
       u":note",
       u"feature %s",
       u"comment %s",
       255},
      {"two statements", {u"80:", u"feature %s"}, u"", true, u":", u"feature %s", nullptr, 80},
      {"one statement", {u"12:x"}, u"", true, u":x", nullptr, nullptr, 12},
      {"text before colon", {u"7 chars:y"}, u"", true, u":y", nullptr, nullptr, 7},
      {"negative length", {u"-1:y"}, u"", true, u":y", nullptr, nullptr, 0xFFFF},
      {"no colon", {u"255"}, u"", false, nullptr, nullptr, nullptr, 0},
      {"colon on a later line", {u"255\r\n:x"}, u"", false, nullptr, nullptr, nullptr, 0},
      {"no statement", {}, u"", false, nullptr, nullptr, nullptr, 0},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPPDEntry entry(kEntryNote, u"*ZQNote");
    for (const auto& value : c.valued) entry.valued.push_back(Valued(value));
    if (!c.defaultValue.empty()) entry.defaultStatement = Default(c.defaultValue);
    const Bytes written = Write(entry);
    // There is no record when the colon is missing from the first statement's first line, or when
    // there is no statement.
    if (!c.recorded) {
      EXPECT_TRUE(written.empty());
      continue;
    }
    ByteBuilder expected;
    // A note record is nine 16-bit fields (18 bytes), and its parameter text keeps the colon: "
    // 255 :note" yields ":note".
    expected.U16(3).U16(18).U16(Id(u"*ZQNote")).U16(kNone).U16(Id(c.params));
    expected.U16(c.templateText ? Id(c.templateText) : kNone);
    expected.U16(c.commentTemplate ? Id(c.commentTemplate) : kNone);
    expected.U16(c.defaultValue.empty() ? kNone : Id(c.defaultValue.c_str()));
    expected.U16(c.maxLength);
    EXPECT_EQ(written, expected.bytes);
  }
}

TEST_F(RecordTest, StringSoupRecords) {
  CPPDEntry entry(kEntryStringSoup, u"*ZQSoup");
  entry.translation = u"Soup";
  entry.valued = {Valued(u"2048 :(area)")};
  ByteBuilder expected;
  const Bytes written = Write(entry);
  // A string-soup record is six 16-bit fields (12 bytes): the text from the colon on, then the
  // number before it.
  expected.U16(4).U16(12).U16(Id(u"*ZQSoup")).U16(Id(u"Soup")).U16(Id(u":(area)")).U16(2048);
  EXPECT_EQ(written, expected.bytes);

  entry.valued = {Valued(u"2048")};
  EXPECT_TRUE(Write(entry).empty());
}

TEST_F(RecordTest, MixedMediaRecords) {
  struct MixedCase {
    const char* name;
    std::vector<std::u16string> valued;
    uint32_t first;
    uint32_t second;
    // This is the text after the colon with leading blanks dropped; unlike the note record, it
    // leaves out the colon.
    const char16_t* params;
  };
  // The numbers are the first two ';'-separated tokens before the colon; a token opening with '('
  // or a missing token reads as 0, and further tokens are ignored.
  const MixedCase cases[] = {
      {"plain list", {u"3;4: tray"}, 3, 4, u"tray"},
      {"parenthesis reads as 0", {u" (1;2) :  Media"}, 0, 2, u"Media"},
      {"one number", {u"5:x"}, 5, 0, u"x"},
      {"more tokens", {u"6;7;8:x"}, 6, 7, u"x"},
      {"no colon", {u"3;4"}, 0, 0, nullptr},
      {"colon on a later line", {u"3;4\n:x"}, 0, 0, nullptr},
      {"empty value", {u""}, 0, 0, nullptr},
      {"no statement", {}, 0, 0, nullptr},
  };
  for (const MixedCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPPDEntry entry(kEntryMixedMedia, u"*ZQMixed");
    for (const auto& value : c.valued) entry.valued.push_back(Valued(value));
    // A mixed-media entry always yields its 14 bytes; without a colon on the first line, params is
    // kNone and both numbers are 0.
    const Bytes written = Write(entry);
    ByteBuilder expected;
    expected.U16(5).U16(14).U16(Id(u"*ZQMixed")).U16(kNone);
    expected.U16(c.params ? Id(c.params) : kNone).U16(c.first).U16(c.second);
    EXPECT_EQ(written, expected.bytes);
  }
}

TEST_F(RecordTest, WriterNeverRunsPastItsBuffer) {
  CPPDEntry entry(kEntryMixedMedia, u"*ZQMixed");
  // The buffer is one byte short of a mixed record, so the writer must return 0 and leave every
  // byte at 0xEE.
  Bytes out(kMixedRecordSize - 1, 0xEE);
  EXPECT_EQ(WriteRecord(entry, CfgSettings::InternForSection, &soup_, out.data(),
                        static_cast<uint32_t>(out.size())),
            0u);
  EXPECT_EQ(out, Bytes(kMixedRecordSize - 1, 0xEE));
  // A constraint entry has no record: its bound is 0, and the writer returns 0 even with room.
  entry.kind = kEntryConstraints;
  EXPECT_EQ(RecordSizeBound(entry), 0u);
  EXPECT_EQ(WriteRecord(entry, CfgSettings::InternForSection, &soup_, out.data(), 13), 0u);
}

class BlockTest : public RecordTest {
 protected:
  CPPDEntry& Add(uint32_t bucket, int kind, std::u16string name) {
    parser_.buckets[bucket].push_back(std::make_unique<CPPDEntry>(kind, std::move(name)));
    return *parser_.buckets[bucket].back();
  }
  Bytes Serialize(uint32_t bucket) {
    const uint32_t largest =
        SerializeBucket(&parser_, bucket, CfgSettings::InternForSection, &soup_, nullptr, 0);
    Bytes out(largest, 0xEE);
    // The second call returns the actual length, which can be below the bound.
    out.resize(SerializeBucket(&parser_, bucket, CfgSettings::InternForSection, &soup_, out.data(),
                               largest));
    return out;
  }

  CPPDSettings parser_;
};

// The block head holds the bucket (16 bits), head size, total size, record count and seven
// per-kind counts: 2 + 3*4 + 7*4 = 42 bytes; then comes one 32-bit offset per entry, here 0 for
// the constraint entry, giving 46.
TEST_F(BlockTest, BucketWithOnlyConstraintsIs46Bytes) {
  Add(3, kEntryConstraints, u"*UIConstraints");
  ByteBuilder expected;
  expected.U16(3).U32(42).U32(46).U32(0);
  for (int kind = 0; kind < 7; ++kind) expected.U32(0);
  expected.U32(0);
  EXPECT_EQ(Serialize(3), expected.bytes);
}

TEST_F(BlockTest, EmptyBucketIsAHeaderOnly) {
  const Bytes block = Serialize(7);
  // With no entries there is no offset table, so the block is the head alone.
  ASSERT_EQ(block.size(), 42u);
  // Byte 0 is the low byte of the bucket, byte 6 that of the total size and byte 10 that of the
  // record count.
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(block[6], 42);
  EXPECT_EQ(block[10], 0);
}

TEST_F(BlockTest, HeaderCountsAndOffsets) {
  Add(1, kEntryOptions, u"*A").options = {Statement(u"x", u"", u"")};
  Add(1, kEntryRange, u"*Unparsed").valued = {Valued(u"(1;2;3) no colon")};
  Add(1, kEntryConstraints, u"*UIConstraints");
  Add(1, kEntryStringSoup, u"*S").valued = {Valued(u"16:z")};
  Add(1, kEntryNote, u"*N").valued = {Valued(u"9:z")};
  const Bytes block = Serialize(1);
  // There is one offset slot per entry, including entries with no record.
  const uint32_t recordsStart = 42 + 4 * 5;
  const uint32_t total = recordsStart + 24 + 12 + 18;
  ByteBuilder expected;
  expected.U16(1).U32(42).U32(total).U32(3);
  // Only written records are counted: the range entry (kind 1) has no colon, so it counts 0.
  expected.U32(1).U32(0).U32(0).U32(1).U32(1).U32(0).U32(0);  // by kind 0 to 6
  // Offsets are measured from the block start, records lie end to end in entry order, and an entry
  // with no record gets 0.
  expected.U32(recordsStart).U32(recordsStart + 24).U32(recordsStart + 24 + 12).U32(0).U32(0);
  ASSERT_EQ(block.size(), total);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + recordsStart), expected.bytes);
  EXPECT_EQ(block[recordsStart + 24], kEntryStringSoup);
  EXPECT_EQ(block[recordsStart + 24 + 12], kEntryNote);
}

TEST_F(BlockTest, SizesAndRefusals) {
  Add(2, kEntryOptions, u"*A").options = {Statement(u"x", u"", u""), Statement(u"y", u"", u"")};
  Add(2, kEntryOptions, u"*B").valued = {Valued(u"v")};
  Add(2, kEntryRange, u"*R");
  Add(2, kEntryConstraints, u"*UIConstraints");
  const auto serialize = [&](uint8_t* out, uint32_t size) {
    return SerializeBucket(&parser_, 2, CfgSettings::InternForSection, &soup_, out, size);
  };
  // The bound for *A counts one spare row beyond its two (16 + 3*8), *B one spare row plus a value
  // (16 + 8 + 2), and the range its full 50 bytes even without a statement.
  const uint32_t largest = 42 + 4 * 4 + (24 + 16) + (24 + 2) + 50;
  EXPECT_EQ(serialize(nullptr, 0), largest);

  Bytes out(largest, 0xEE);
  // A buffer smaller than the head and table gets back their size, 58.
  EXPECT_EQ(serialize(out.data(), 42 + 4 * 4 - 1), 42u + 4 * 4);
  EXPECT_EQ(serialize(out.data(), largest - 1), largest);
  EXPECT_EQ(out, Bytes(largest, 0xEE));
  // A refused call leaves the soup empty, because nothing is interned.
  EXPECT_EQ(soup_.GetCount(), 0u);
  // The actual size is 58 + 32 + 18 = 108; the range entry has no statement and writes nothing.
  EXPECT_EQ(serialize(out.data(), largest), 42u + 4 * 4 + 32 + 18);

  // Bucket 8 is refused while bucket 7 is accepted; a null interning callback, soup or parser also
  // returns 0.
  EXPECT_EQ(SerializeBucket(&parser_, 8, CfgSettings::InternForSection, &soup_, nullptr, 0), 0u);
  EXPECT_EQ(SerializeBucket(&parser_, 2, nullptr, &soup_, nullptr, 0), 0u);
  EXPECT_EQ(SerializeBucket(&parser_, 2, CfgSettings::InternForSection, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(SerializeBucket(nullptr, 2, CfgSettings::InternForSection, &soup_, nullptr, 0), 0u);
}

TEST_F(RecordTest, RangeNumbersReadTheSameInEveryLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The next setlocale call may overwrite the string it returned, so the string is copied first.
  const std::string saved = previous ? previous : "C";
  // A decimal-comma locale where one is installed; the C locale otherwise.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  CPPDEntry entry(kEntryFloatRange, u"*ZQScale");
  // The numbers must parse with '.' under a decimal-comma locale; "1,5" reads as 1 because the
  // comma ends the number.
  entry.valued = {Valued(u"(12.7;1,5;-0.001):t")};
  const Bytes written = Write(entry);
  // The locale is restored right after writing, so later code runs in the saved locale.
  std::setlocale(LC_ALL, saved.c_str());
  ByteBuilder expected;
  expected.U16(2).U16(50).U16(Id(u"*ZQScale")).U16(kNone).U16(0).U16(Id(u"t")).U16(3);
  expected.F64(12.7).F64(1.0).F64(-0.001).F64(0).U32(0);
  EXPECT_EQ(written, expected.bytes);
}

}  // namespace
