/*
 * Packs a bucket's feature entries into one little-endian block of records, with every text stored
 * as an id interned in the soup. SerializeBucket first sums RecordSizeBound over the entries, so a
 * null buffer yields the size to allocate. Given enough room, it zeroes the header and offset
 * table and passes each entry to WriteRecord, which checks the room and dispatches on the entry
 * kind through kWriters. Each writer parses its entry's statements and stores fields through
 * RecordOut. A writer that returns 0 leaves its entry out with a warning, and later records close
 * up the gap.
 */
#include "compiler/record_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "common/little_endian.h"
#include "common/number_text.h"
#include "compiler/record_numbers.h"
#include "model/record_layout.h"

namespace PPDParser {

// The parser's entry kinds are the record kinds the readers know.
constexpr bool SameKind(EntryKind entry, SettingRecordKind record) {
  // Compares numeric values only; the static_assert below fails the build if the two enumerations
  // disagree, because kWriters and the per-kind counts are indexed by the entry kind's value
  // directly.
  return static_cast<int>(entry) == static_cast<int>(record);
}
static_assert(SameKind(kEntryOptions, kOptionRecord) &&
              SameKind(kEntryRange, kIntegerRangeRecord) &&
              SameKind(kEntryFloatRange, kFloatRangeRecord) && SameKind(kEntryNote, kNoteRecord) &&
              SameKind(kEntryStringSoup, kSoupRecord) &&
              SameKind(kEntryMixedMedia, kMixedMediaRecord));

namespace {

// Tuples are read number by number; no number takes more than this many characters.
constexpr size_t kMaxNumberLength = 254;
// Range tuples hold at most this many numbers; further ones are skipped over but not stored.
constexpr size_t kRangeNumbers = 5;

// Copies the double's bit pattern into an integer and stores it as two 32-bit halves, low half
// first, so the eight bytes come out little-endian on any host.
void StoreLEDouble(uint8_t* at, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoreLE32(at, static_cast<uint32_t>(bits));
  StoreLE32(at + 4, static_cast<uint32_t>(bits >> 32));
}

size_t SkipBlanks(std::u16string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The first position at or after `at` holding one of `stops`, or the end of the text (a
// NUL ends the text as well).
size_t FindStop(std::u16string_view text, size_t at, std::u16string_view stops) {
  // A NUL returns text.size(), not the NUL's position, so callers treat it the same as reaching
  // the end with no stop.
  for (; at < text.size() && text[at] != 0; ++at) {
    if (stops.find(text[at]) != std::u16string_view::npos) return at;
  }
  return text.size();
}

// The bounds check makes the end position that FindStop reports for "no stop" simply compare
// false.
bool At(std::u16string_view text, size_t at, char16_t c) {
  return at < text.size() && text[at] == c;
}

// Writes one record into a buffer the caller has sized; interns texts on the way.
class RecordOut {
 public:
  // Carries no buffer size: WriteRecord has already checked that the room is at least
  // RecordSizeBound of the entry, and every writer stays within that bound.
  RecordOut(uint8_t* out, InternForSectionFn intern, CBaseSoup* soup)
      : out_(out), intern_(intern), soup_(soup) {}

  void U16(uint32_t offset, uint16_t value) const { StoreLE16(out_ + offset, value); }
  void Text(uint32_t offset, std::u16string_view text) const { U16(offset, Intern(text)); }
  // The interning function's int16_t is reinterpreted, so its -1 for empty text or failure is
  // stored as 0xFFFF.
  uint16_t Intern(std::u16string_view text) const {
    return static_cast<uint16_t>(intern_(soup_, text));
  }
  // Kind, size, name and translation: the fields every record starts with.
  void Common(const CPPDEntry& entry, uint16_t kind, uint16_t size) const {
    U16(kRecordKindOffset, kind);
    U16(kRecordSizeOffset, size);
    Text(kRecordNameOffset, entry.name);
    Text(kRecordTranslationOffset, entry.translation);
  }
  uint8_t* Bytes() const { return out_; }

 private:
  uint8_t* out_;
  InternForSectionFn intern_;
  CBaseSoup* soup_;
};

uint32_t WriteOptionRecord(const CPPDEntry& entry, const RecordOut& out) {
  // One row per option, plus one for a default in case it names no listed option; the check below
  // uses this upper count, so the written size can be one row smaller.
  const uint64_t rows = entry.options.size() + (entry.defaultStatement ? 1 : 0);
  const uint64_t largest = kOptionHeaderSize + kOptionRowSize * rows +
                           kOptionValueIdSize * static_cast<uint64_t>(entry.valued.size());
  // The record size is a 16-bit field: a feature that large cannot be stored.
  if (largest > std::numeric_limits<uint16_t>::max()) return 0;

  // Common is not used because the size is only known after the rows, so it is stored last.
  out.U16(kRecordKindOffset, kEntryOptions);
  out.Text(kRecordNameOffset, entry.name);
  out.Text(kRecordTranslationOffset, entry.translation);
  out.U16(kRecordParamsOffset, kNoTextId);
  const uint16_t defaultId =
      entry.defaultStatement ? out.Intern(entry.defaultStatement->value) : kNoTextId;
  out.U16(kOptionDefaultOffset, defaultId);

  uint32_t at = kOptionHeaderSize;
  bool defaultListed = false;
  for (const CPPDStmt* option : entry.options) {
    // Equal texts have one id: the option named by the default, and an option translated as
    // itself, are not looked up in the soup a second time.
    const std::u16string_view name = option->option;
    const std::u16string_view translation = option->optionTranslation;
    const bool isDefault =
        entry.defaultStatement && TextsEqual(name, entry.defaultStatement->value);
    const uint16_t optionId = isDefault ? defaultId : out.Intern(name);
    const uint16_t translationId =
        TextsEqual(translation, name) ? optionId : out.Intern(translation);
    const uint16_t valueId = out.Intern(option->value);
    out.U16(at, optionId);
    out.U16(at + 2, translationId);
    out.U16(at + 4, valueId);
    out.U16(at + 6, valueId);
    at += kOptionRowSize;
    // Matching by id, which equal texts share, means an option spelled like the default counts as
    // listed, and the default gets no extra row.
    defaultListed = defaultListed || optionId == defaultId;
  }
  // Fits 16 bits, since the size check above already bounds the whole record at 65535 bytes.
  uint16_t rowCount = static_cast<uint16_t>(entry.options.size());
  // A default that names no listed option still gets a row, so it can be chosen.
  if (entry.defaultStatement && !defaultListed) {
    // The extra row carries only the default's id; its translation and value slots are empty.
    out.U16(at, defaultId);
    out.U16(at + 2, kNoTextId);
    out.U16(at + 4, kNoTextId);
    out.U16(at + 6, kNoTextId);
    at += kOptionRowSize;
    ++rowCount;
  }
  // Each valued statement adds one interned id after the rows, in statement order.
  for (const CPPDStmt* valued : entry.valued) {
    out.Text(at, valued->value);
    at += kOptionValueIdSize;
  }
  out.U16(kOptionRowCountOffset, rowCount);
  out.U16(kOptionValueCountOffset, static_cast<uint16_t>(entry.valued.size()));
  out.U16(kRecordSizeOffset, static_cast<uint16_t>(at));
  return at;
}

struct RangeTuple {
  std::array<double, kRangeNumbers> numbers{};
  std::u16string_view templateText;
};

// "(" up to five numbers separated by ";" ")", blanks, ":" and the template text.
std::optional<RangeTuple> ParseRangeValue(std::u16string_view value) {
  size_t at = SkipBlanks(value, 0);
  // Leading blanks are allowed; anything else before "(" rejects the value.
  if (!At(value, at, u'(')) return std::nullopt;
  ++at;
  RangeTuple tuple;
  for (size_t index = 0;; ++index) {
    const size_t end = FindStop(value, at, u";):");
    // Each number ends at ";" or ")"; a ":" inside the parentheses or a missing ")" rejects the
    // value, e.g. "(1;2:x" or "(1;2".
    if (end >= value.size() || value[end] == u':') return std::nullopt;
    // A token longer than kMaxNumberLength characters is cut to its first 254 before ParseDecimal
    // reads it.
    const std::u16string_view number = value.substr(at, std::min(end - at, kMaxNumberLength));
    if (index < kRangeNumbers) tuple.numbers[index] = ParseDecimal(number);
    at = end + 1;
    // For "(1;100;1;50;0): <n> x" the loop stores 1, 100, 1, 50 and 0 and stops after ")".
    if (value[end] == u')') break;
  }
  at = SkipBlanks(value, at);
  if (!At(value, at, u':')) return std::nullopt;
  // Everything after the colon is the template, blanks included, e.g. " <n> x" in the example
  // above.
  tuple.templateText = value.substr(at + 1);
  return tuple;
}

uint32_t WriteRangeRecord(const CPPDEntry& entry, const RecordOut& out) {
  // Only the first valued statement is read; without one, or when it does not parse, no record is
  // made.
  if (entry.valued.empty()) return 0;
  const std::optional<RangeTuple> tuple = ParseRangeValue(entry.valued.front()->value);
  if (!tuple) return 0;
  // The kind comes from the entry, so integer and float ranges share this writer and keep their
  // own kinds.
  out.Common(entry, static_cast<uint16_t>(entry.kind), kRangeRecordSize);
  out.U16(kRecordParamsOffset, kRangeParamsSlot);
  out.Text(kRangeTemplateOffset, tuple->templateText);
  out.U16(kRangeNumberCountOffset, 3);
  StoreLEDouble(out.Bytes() + kRangeMinimumOffset, tuple->numbers[0]);
  StoreLEDouble(out.Bytes() + kRangeMaximumOffset, tuple->numbers[1]);
  StoreLEDouble(out.Bytes() + kRangeThirdOffset, tuple->numbers[2]);
  // A default statement overrides the tuple's fourth number; with the tuple above, a default of 72
  // stores 72 instead of 50.
  const double defaultValue =
      entry.defaultStatement ? ParseDecimal(entry.defaultStatement->value) : tuple->numbers[3];
  StoreLEDouble(out.Bytes() + kRangeDefaultOffset, defaultValue);
  // The fifth number is stored as a 32-bit integer truncated toward zero: 2.9 gives 2, and -1.5
  // gives -1.
  StoreLE32(out.Bytes() + kRangeFifthOffset,
            static_cast<uint32_t>(TruncateToInt32(tuple->numbers[4])));
  return kRangeRecordSize;
}

struct NumberedText {
  int32_t number = 0;
  std::u16string_view fromColon;  // the colon and everything after it
};

// A number up to ":" or the end of the line, then the colon and the rest of the value.
std::optional<NumberedText> ParseNumberedValue(std::u16string_view value) {
  // The number runs from the first non-blank to the colon; for "  40 :abc" ParseInteger reads 40
  // and fromColon is ":abc".
  const size_t at = SkipBlanks(value, 0);
  const size_t end = FindStop(value, at, u":\r\n");
  // A CR, LF or NUL before any colon, or no colon at all, rejects the value.
  if (!At(value, end, u':')) return std::nullopt;
  return NumberedText{ParseInteger(value.substr(at, end - at)), value.substr(end)};
}

uint32_t WriteNoteRecord(const CPPDEntry& entry, const RecordOut& out) {
  if (entry.valued.empty()) return 0;
  const std::optional<NumberedText> parsed = ParseNumberedValue(entry.valued.front()->value);
  if (!parsed) return 0;
  out.Common(entry, kEntryNote, kNoteRecordSize);
  out.Text(kRecordParamsOffset, parsed->fromColon);
  const auto& valued = entry.valued;
  // Three statements: size, comment template, template. Two: size, template.
  const CPPDStmt* templateStatement =
      valued.size() >= 3 ? valued[2] : (valued.size() == 2 ? valued[1] : nullptr);
  out.U16(kNoteTemplateOffset,
          templateStatement ? out.Intern(templateStatement->value) : kNoTextId);
  // The comment template exists only with three or more statements; statements past the third are
  // not read.
  out.U16(kNoteCommentTemplateOffset,
          valued.size() >= 3 ? out.Intern(valued[1]->value) : kNoTextId);
  out.U16(kNoteDefaultTextOffset,
          entry.defaultStatement ? out.Intern(entry.defaultStatement->value) : kNoTextId);
  // The cast keeps the number's low 16 bits: 70000 gives 4464, and -1 gives 65535.
  out.U16(kNoteMaxLengthOffset, static_cast<uint16_t>(parsed->number));
  return kNoteRecordSize;
}

uint32_t WriteStringSoupRecord(const CPPDEntry& entry, const RecordOut& out) {
  if (entry.valued.empty()) return 0;
  const std::optional<NumberedText> parsed = ParseNumberedValue(entry.valued.front()->value);
  if (!parsed) return 0;
  out.Common(entry, kEntryStringSoup, kSoupRecordSize);
  out.Text(kRecordParamsOffset, parsed->fromColon);
  out.U16(kSoupSizeOffset, static_cast<uint16_t>(parsed->number));
  return kSoupRecordSize;
}

uint32_t WriteMixedMediaRecord(const CPPDEntry& entry, const RecordOut& out) {
  // The whole record is written first with zero numbers and no parameter text, so each early
  // return below still yields a complete record; this writer never returns 0.
  out.Common(entry, kEntryMixedMedia, kMixedRecordSize);
  out.U16(kRecordParamsOffset, kNoTextId);
  out.U16(kMixedFirstOffset, 0);
  out.U16(kMixedSecondOffset, 0);
  if (entry.valued.empty() || entry.valued.front()->value.empty()) return kMixedRecordSize;

  const std::u16string_view value = entry.valued.front()->value;
  const size_t start = SkipBlanks(value, 0);
  const size_t colon = FindStop(value, start, u":\r\n");
  if (!At(value, colon, u':')) return kMixedRecordSize;
  // The list before the colon: tokens end at ";" and ")"; the first two are the numbers.
  std::array<int32_t, 2> numbers{};
  size_t at = start;
  // For "3;5:text" the tokens are "3" and "5"; for "7:text" the second token would start past the
  // colon, so it stays 0.
  for (int32_t& number : numbers) {
    if (at > colon) break;
    const size_t end = std::min(FindStop(value, at, u";)"), colon);
    number = ParseInteger(value.substr(at, end - at));
    at = end + 1;
  }
  out.U16(kMixedFirstOffset, static_cast<uint16_t>(numbers[0]));
  out.U16(kMixedSecondOffset, static_cast<uint16_t>(numbers[1]));
  // The parameter text starts after the colon with leading blanks skipped, e.g. "text" above.
  out.Text(kRecordParamsOffset, value.substr(SkipBlanks(value, colon + 1)));
  return kMixedRecordSize;
}

using RecordWriter = uint32_t (*)(const CPPDEntry&, const RecordOut&);

// Indexed by entry kind; kind 6 (constraints) compiles elsewhere.
constexpr std::array<RecordWriter, 6> kWriters = {
    WriteOptionRecord, WriteRangeRecord,      WriteRangeRecord,
    WriteNoteRecord,   WriteStringSoupRecord, WriteMixedMediaRecord,
};

bool HasWriter(int kind) { return kind >= 0 && static_cast<size_t>(kind) < kWriters.size(); }

// Says why a feature got no record, at its first statement.
void ReportDropped(const CPPDSettings& settings, const CPPDEntry& entry) {
  // Nothing is reported when diagnostics are off or the kind has no writer; otherwise the
  // statement reported is the first option, else the first valued statement, else the default.
  if (!settings.diagnostics() || !HasWriter(entry.kind)) return;
  const CPPDStmt* first = !entry.options.empty()  ? entry.options.front()
                          : !entry.valued.empty() ? entry.valued.front()
                                                  : entry.defaultStatement;
  if (!first) return;
  // Inside SerializeBucket room and interning are assured, so a dropped option feature is one too
  // large for 16 bits, and any other dropped feature is one whose value did not parse.
  settings.Report(
      *first, Diagnostic::Severity::kWarning,
      entry.kind == kEntryOptions ? Diagnostic::Kind::kLimit : Diagnostic::Kind::kSyntax,
      entry.kind == kEntryOptions
          ? "the feature has too many options for one record and is left out"
          : "the feature's value cannot be read and the feature is left out");
}

}  // namespace

uint64_t RecordSizeBound(const CPPDEntry& entry) {
  switch (entry.kind) {
    case kEntryOptions:
      // Counts a default row whether or not a default exists, matching the size WriteOptionRecord
      // checks; the bound may pass 65535, and the writer then still refuses.
      return kOptionHeaderSize + kOptionRowSize * (entry.options.size() + 1) +
             kOptionValueIdSize * static_cast<uint64_t>(entry.valued.size());
    case kEntryRange:
    case kEntryFloatRange:
      return kRangeRecordSize;
    case kEntryNote:
      return kNoteRecordSize;
    case kEntryStringSoup:
      return kSoupRecordSize;
    case kEntryMixedMedia:
      return kMixedRecordSize;
    default:
      return 0;
  }
}

uint32_t WriteRecord(const CPPDEntry& entry, InternForSectionFn intern, CBaseSoup* soup,
                     uint8_t* out, uint32_t size) {
  // Refuses before any byte is written, so a 0 never leaves a partial record behind.
  if (!intern || !out || !HasWriter(entry.kind) || size < RecordSizeBound(entry)) return 0;
  return kWriters[static_cast<size_t>(entry.kind)](entry, RecordOut(out, intern, soup));
}

uint32_t SerializeBucket(const CPPDSettings* settings, uint32_t bucketIndex,
                         InternForSectionFn intern, CBaseSoup* soup, uint8_t* out, uint32_t size) {
  if (!settings || bucketIndex >= kBucketCount || !intern || !soup) return 0;
  const Bucket& bucket = settings->buckets[bucketIndex];
  // One 4-byte offset slot per bucket entry, null or dropped ones included, so the table can end
  // in unused zero slots.
  const uint64_t recordsStart = kBlockHeaderSize + 4 * static_cast<uint64_t>(bucket.size());
  uint64_t largest = recordsStart;
  for (const auto& entry : bucket) {
    if (entry) largest += RecordSizeBound(*entry);
  }
  // Sizes are summed in 64 bits so that this overflow check cannot itself wrap.
  if (largest > std::numeric_limits<uint32_t>::max()) return 0;
  // A null buffer is the size query: callers allocate this much and call again.
  if (!out) return static_cast<uint32_t>(largest);
  if (size < recordsStart) return static_cast<uint32_t>(recordsStart);
  // Every record gets the room it may need, so no writer can run past the buffer.
  if (size < largest) return static_cast<uint32_t>(largest);

  // Zeroing the header and table leaves unused offset slots, and the counts of absent kinds, at 0.
  std::memset(out, 0, static_cast<size_t>(recordsStart));
  uint32_t at = static_cast<uint32_t>(recordsStart);
  uint32_t records = 0;
  std::array<uint32_t, kRecordKindCount> kindCounts{};
  for (const auto& entry : bucket) {
    if (!entry) continue;
    // size - at never falls below the bounds still to come, because size covers the sum of every
    // bound.
    const uint32_t written = WriteRecord(*entry, intern, soup, out + at, size - at);
    if (written == 0) {
      ReportDropped(*settings, *entry);
      continue;
    }
    // Indexed by kind value, which HasWriter in WriteRecord has limited to the writer kinds.
    ++kindCounts[static_cast<size_t>(entry->kind)];
    // Offsets count from the start of the block, and slots fill in order with no gaps for dropped
    // entries.
    StoreLE32(out + kBlockHeaderSize + 4 * records, at);
    ++records;
    at += written;
  }
  StoreLE16(out + kBlockBucketOffset, static_cast<uint16_t>(bucketIndex));
  StoreLE32(out + kBlockTableOffsetField, kBlockHeaderSize);
  StoreLE32(out + kBlockTotalSizeOffset, at);
  StoreLE32(out + kBlockRecordCountOffset, records);
  for (size_t kind = 0; kind < kindCounts.size(); ++kind) {
    StoreLE32(out + kBlockKindCountsOffset + 4 * kind, kindCounts[kind]);
  }
  return at;
}

}  // namespace PPDParser
