// Reading PPD sources into statements.
#include <algorithm>
#include <iterator>

#include "common/postscript_chars.h"
#include "platform/codepage.h"
#include "ppd/funct_io.h"
#include "ppd/hex_decode.h"
#include "ppd/include_path.h"
#include "ppd/language.h"
#include "ppd/ppd_settings.h"

namespace PPDParser {

namespace {

// Lines hold at most 255 bytes; the buffer takes the line, its terminator and a NUL.
constexpr int kLineBytes = 256;
constexpr int kLineChars = kLineBytes + 2;

bool IsEndOfLine(char16_t c) { return c == u'\0' || c == u'\r' || c == u'\n'; }

// `text` is NUL-terminated; the prefix holds no NUL, so the scan stops at the text's end.
bool StartsWith(const char16_t* text, std::u16string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

const char16_t* SkipBlanks(const char16_t* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

const char16_t* EndOfLine(const char16_t* p) {
  while (!IsEndOfLine(*p)) ++p;
  return p;
}

// "*%" lines that carry settings, tried in this order.
struct CommentPrefix {
  std::u16string_view prefix;
  std::u16string_view replacement;
  int group;
};
constexpr CommentPrefix kCommentPrefixes[] = {
    {u"*%PS_Default", u"*Default", 4},
    {u"*%PS_", u"*", 4},
    {u"*%DM_Default", u"*Default", 4},
    {u"*%DM_", u"*", 4},
    {u"*%QRVUI_", u"*", 6},
    {u"*%QRVUI_Default", u"*Default", 6},
    {u"*%QRVNONUI_", u"*", 7},
    {u"*%QRVNONUI_Default", u"*Default", 7},
    {u"*%Range", u"*Range", 0},
    {u"*%UnitRange", u"*UnitRange", 0},
    {u"*%FloatRange", u"*FloatRange", 0},
    {u"*%JobNote", u"*JobNote", 0},
    {u"*%MixedMedia", u"*MixedMedia", 0},
};
// Any other "*%" line that is no comment.
constexpr int kOtherCommentGroup = 7;

struct ModifierPrefix {
  std::u16string_view prefix;
  int modifier;
};
constexpr ModifierPrefix kModifierPrefixes[] = {
    {u"*?", kModifierQuery}, {u"*Default", kModifierDefault}, {u"*Param", kModifierParam}};

// Widens the lines of one statement into the line arena. A line is kept once the
// statement's texts may refer to it; an unkept one is overwritten by the next.
class LineReader {
 public:
  LineReader(CBaseIO& stream, StatementArena& memory, uint32_t codePage)
      : stream_(stream), memory_(memory), codePage_(codePage) {}

  // The next line, NUL-terminated, or null as CBaseIO::ReadLine fails.
  char16_t* Read(int* length) {
    auto* line =
        reinterpret_cast<char16_t*>(memory_.Room(kLineChars * sizeof(char16_t), alignof(char16_t)));
    return stream_.ReadLine(line, kLineBytes, length, codePage_) ? line : nullptr;
  }

  // Keeps the last line read with its terminators, without its NUL (which stays until the
  // next Read): the next line read starts where the NUL was, so a quoted value's lines
  // mostly stay one piece of memory.
  void Keep() { memory_.Take(static_cast<size_t>(stream_.LineChars()) * sizeof(char16_t)); }

  uint32_t CodePage() const { return codePage_; }

 private:
  CBaseIO& stream_;
  StatementArena& memory_;
  uint32_t codePage_;
};

// Parses the option and value part of one statement, reading further lines of the stream
// for a quoted value that spans lines. Texts refer to the kept lines where they can.
class ValueParser {
 public:
  ValueParser(LineReader& lines, CPPDStmt& statement) : lines_(lines), statement_(statement) {}

  bool OptionPart(const char16_t* p, bool rangeRow) {
    p = SkipBlanks(p);
    const char16_t* keyStart = p;
    while (!IsEndOfLine(*p) && !IsBlank(*p) && *p != u'/' && *p != u':') ++p;
    const char16_t* keyEnd = p;
    const char16_t* translationStart = nullptr;
    if (*p == u'/') {
      translationStart = ++p;
      while (!IsEndOfLine(*p) && *p != u':') ++p;
    }
    if (*p != u':') return true;
    SetDecoded(statement_.option, {keyStart, keyEnd});
    if (translationStart) SetDecoded(statement_.optionTranslation, {translationStart, p});
    ++p;
    if (IsEndOfLine(*p)) {
      statement_.valueForm = kFormNoValue;
      return true;
    }
    return Value(p, rangeRow);
  }

  bool Value(const char16_t* p, bool rangeRow) {
    p = SkipBlanks(p);
    if (IsEndOfLine(*p)) return true;
    if (rangeRow) return Range(p);
    if (*p == u'"') {
      if (!Quoted(p + 1)) return false;
      if (!statement_.HasOption() && statement_.modifier != kModifierQuery) {
        statement_.valueForm = kFormQuoted;
      }
      return true;
    }
    if (*p == u'^') {
      SetValue(p + 1, EndOfLine(p + 1));
      statement_.valueCount = 1;
      statement_.valueForm = kFormSymbol;
      return true;
    }
    const char16_t* end = p;
    while (!IsEndOfLine(*end) && *end != u'/') ++end;
    SetValue(p, end);
    statement_.valueCount = 1;
    if (*end == u'/') statement_.valueTranslation.Refer(Between(end + 1, EndOfLine(end + 1)));
    statement_.valueForm = kFormText;
    return true;
  }

  // Text that followed a closed quoted value and was ignored; empty when none did.
  std::u16string_view StrayText() const { return strayText_; }

  // Gives the statement its value: a view of the lines, or a copy of what was gathered.
  void Finish() {
    if (gathered_) {
      statement_.value = scratch_;
    } else if (valueStart_) {
      statement_.value.Refer(Between(valueStart_, valueEnd_));
    }
  }

 private:
  static std::u16string_view Between(const char16_t* begin, const char16_t* end) {
    return {begin, static_cast<size_t>(end - begin)};
  }

  // Most option texts hold no hexadecimal substring and are shown as they stand.
  void SetDecoded(StatementText& target, std::u16string_view text) const {
    if (text.find(u'<') == std::u16string_view::npos) {
      target.Refer(text);
    } else {
      target = HexDecode(text, lines_.CodePage());
    }
  }

  void SetValue(const char16_t* begin, const char16_t* end) {
    valueStart_ = begin;
    valueEnd_ = end;
    gathered_ = false;
  }

  // A piece that directly follows the value in memory extends it; only a value whose
  // lines were split across arena blocks, or a range's tuple and quoted text, is copied.
  void AppendValue(const char16_t* begin, const char16_t* end) {
    if (!gathered_ && (begin == valueEnd_ || valueStart_ == valueEnd_)) {
      if (valueStart_ == valueEnd_) valueStart_ = begin;
      valueEnd_ = end;
      return;
    }
    if (!gathered_) {
      scratch_.assign(valueStart_, valueEnd_);
      gathered_ = true;
    }
    scratch_.append(begin, end);
  }

  // From just after the opening quote; inner line breaks are kept as the file has them.
  bool Quoted(const char16_t* p) {
    for (;;) {
      const char16_t* end = p;
      while (*end != u'"' && !IsEndOfLine(*end)) ++end;
      if (*end == u'"') {
        AppendValue(p, end);
        ++statement_.valueCount;
        const char16_t* after = SkipBlanks(end + 1);
        if (*after == u'/') {
          statement_.valueTranslation.Refer(Between(after + 1, EndOfLine(after + 1)));
        } else if (!IsEndOfLine(*after)) {
          // Real PPDs have text after the quote ("(501.008)" ExtendedRoman ROM); the value
          // is whole, and dropping the statement would lose the rest of the file with it.
          strayText_ = Between(after, EndOfLine(after));
        }
        statement_.valueForm = kFormInvocation;
        return true;
      }
      const char16_t* lineEnd = end;
      while (*lineEnd != u'\0') ++lineEnd;  // the terminator characters come along
      AppendValue(p, lineEnd);
      ++statement_.valueCount;
      int length = 0;
      p = lines_.Read(&length);
      if (!p) return false;
      lines_.Keep();
    }
  }

  // The tuple runs through the next colon (or line break), then a quoted value follows.
  bool Range(const char16_t* p) {
    const char16_t* end = p;
    while (*end != u':' && !IsEndOfLine(*end)) ++end;
    if (*end != u'\0') ++end;
    SetValue(p, end);
    statement_.valueCount = 1;
    if (!Value(end, false)) return false;
    if (statement_.valueForm == kFormInvocation) statement_.valueForm = kFormRange;
    return true;
  }

  LineReader& lines_;
  CPPDStmt& statement_;
  const char16_t* valueStart_ = nullptr;  // the value while it is one piece of a line
  const char16_t* valueEnd_ = nullptr;
  bool gathered_ = false;  // the value is in scratch_ instead
  std::u16string scratch_;
  std::u16string_view strayText_;
};

// A short, quotable excerpt of `text` for a message.
std::string Excerpt(std::u16string_view text) {
  constexpr size_t kExcerptChars = 40;
  while (!text.empty() && (IsBlank(text.back()) || IsEndOfLine(text.back()))) {
    text.remove_suffix(1);
  }
  std::string excerpt = platform::WideToUtf8(text.substr(0, kExcerptChars));
  if (text.size() > kExcerptChars) excerpt += "...";
  return "'" + excerpt + "'";
}

std::string Utf8(std::u16string_view text) { return platform::WideToUtf8(text); }

}  // namespace

CPPDStmt* CPPDSettings::NewStatement() {
  std::pmr::polymorphic_allocator<CPPDStmt> allocator(&statementMemory_);
  return allocator.new_object<CPPDStmt>(&statementMemory_);
}

int CPPDSettings::ParseStatement(CBaseIO& stream, CPPDStmt*& statement) {
  statement = nullptr;
  const int64_t position = stream.Consumed();
  LineReader lines(stream, lineMemory_, codePage);
  int length = 0;
  char16_t* line = lines.Read(&length);
  if (!line) return 1;
  if (length < 2 || line[0] != u'*') return 1;

  char16_t* start = line;
  int prefixGroup = 0;
  if (line[1] == u'%') {
    const auto match =
        std::find_if(std::begin(kCommentPrefixes), std::end(kCommentPrefixes),
                     [&](const CommentPrefix& p) { return StartsWith(line, p.prefix); });
    if (match != std::end(kCommentPrefixes)) {
      start = line + (match->prefix.size() - match->replacement.size());
      std::copy(match->replacement.begin(), match->replacement.end(), start);
      prefixGroup = match->group;
    } else if (length == 2 || IsBlank(line[2])) {
      return 1;  // a comment
    } else {
      start = line + 1;
      start[0] = u'*';
      prefixGroup = kOtherCommentGroup;
    }
  }
  // The statement's texts refer to this line from here on.
  lines.Keep();

  const char16_t* keywordEnd = start;
  while (!IsEndOfLine(*keywordEnd) && !IsBlank(*keywordEnd) && *keywordEnd != u':') {
    ++keywordEnd;
  }
  CPPDStmt* parsed = NewStatement();
  CPPDStmt& s = *parsed;
  const std::u16string_view rawKeyword(start, static_cast<size_t>(keywordEnd - start));
  s.rawKeyword.Refer(rawKeyword);
  s.position = position;
  s.line = stream.LinesPassed();
  s.source = openSources_.empty() ? -1 : static_cast<int>(openSources_.back());
  // Runs of statements share a keyword ("*Font", a feature's options, "*UIConstraints"):
  // the last keyword's row is tried before the table. Its text stays in the kept lines.
  if (!TextsEqual(rawKeyword, lastKeyword_)) {
    lastKeyword_ = rawKeyword;
    lastKeywordRow_ = CPPDStmtInfo().FindKeyword(rawKeyword);
  }
  s.entry = lastKeywordRow_;
  const auto modifier =
      std::find_if(std::begin(kModifierPrefixes), std::end(kModifierPrefixes),
                   [&](const ModifierPrefix& m) { return rawKeyword.starts_with(m.prefix); });
  if (modifier != std::end(kModifierPrefixes)) {
    s.modifier = modifier->modifier;
    // "*" and the rest, put together in a line-sized buffer: the keyword is shorter.
    const std::u16string_view rest = rawKeyword.substr(modifier->prefix.size());
    char16_t keyword[kLineChars];
    keyword[0] = u'*';
    rest.copy(keyword + 1, rest.size());
    s.keyword = std::u16string_view(keyword, rest.size() + 1);
  } else {
    s.keyword.Refer(rawKeyword);
  }
  s.group = s.entry ? s.entry->group : 0;

  ValueParser parser(lines, s);
  const bool rangeRow = s.entry && s.entry->form == kFormRange;
  bool parsedOk = true;
  if (s.entry && s.entry->form == kFormRaw) {
    if (!IsEndOfLine(*keywordEnd)) {
      const char16_t* valueStart = keywordEnd + 1;
      s.value.Refer({valueStart, static_cast<size_t>(EndOfLine(valueStart) - valueStart)});
    }
    s.valueCount = 1;
    s.valueForm = kFormRaw;
  } else if (*keywordEnd == u':') {
    parsedOk = parser.Value(keywordEnd + 1, rangeRow);
    parser.Finish();
  } else if (IsEndOfLine(*keywordEnd)) {
    s.valueForm = kFormNoValue;
  } else {
    parsedOk = parser.OptionPart(keywordEnd + 1, rangeRow);
    parser.Finish();
  }
  if (!parsedOk) {
    ReportFailedStatement(stream, s);
    return 0;
  }
  if (!parser.StrayText().empty()) {
    Report(s, Diagnostic::Severity::kWarning, Diagnostic::Kind::kSyntax,
           "text after the closing quote is ignored: " + Excerpt(parser.StrayText()));
  }
  if (s.group == 0) s.group = prefixGroup;
  statement = parsed;
  return 1;
}

// Only a quoted value spanning lines fails a statement: its next line did not come.
void CPPDSettings::ReportFailedStatement(const CBaseIO& stream, const CPPDStmt& statement) const {
  using Severity = Diagnostic::Severity;
  using Kind = Diagnostic::Kind;
  const std::string opened = "the quoted value opened at line " + std::to_string(statement.line);
  switch (stream.GetStatus()) {
    case kIOIncomplete:
      // The rest of the file went into the value: the statement is dropped, the load goes on.
      Report(statement, Severity::kWarning, Kind::kSyntax,
             "the quoted value opened here is never closed and takes in the rest of the file; "
             "the statement is ignored");
      break;
    case kIOLineTooLong:
      if (diagnostics_) {
        diagnostics_->Add({Severity::kError, Kind::kSyntax, Utf8(SourceName(statement)),
                           stream.LinesPassed(), Utf8(statement.rawKeyword),
                           "line longer than 255 bytes inside " + opened});
      }
      break;
    default:
      Report(statement, Severity::kError, Kind::kFile,
             "the file could not be read to the end of " + opened);
      break;
  }
}

int CPPDSettings::ParseFile(std::u16string_view name, StatementList& list,
                            const CBaseFileIOPlugIn* plugIn) {
  return ParseSource(name, list, plugIn, nullptr);
}

int CPPDSettings::ParseSource(std::u16string_view name, StatementList& list,
                              const CBaseFileIOPlugIn* plugIn, const CPPDStmt* includedBy) {
  const CBaseFileIOPlugIn* source = plugIn ? plugIn : plugIn_.get();
  std::unique_ptr<CBaseFileIOPlugIn> instance;
  if (source) instance = source->CreateInstance(name, language);
  if (!instance) {
    if (diagnostics_) diagnostics_->Error(Diagnostic::Kind::kFile, Utf8(name), 0, "no reader");
    return 0;
  }
  CFunctIO stream(instance.get());
  if (stream.GetStatus() != kIOOk) {
    // Not a failure of the load: the PPD then simply has no statements from this source.
    if (includedBy) {
      Report(*includedBy, Diagnostic::Severity::kWarning, Diagnostic::Kind::kInclude,
             "included file '" + Utf8(name) + "' cannot be opened");
    } else if (diagnostics_ && loads_ == 1) {
      // Only the PPD itself: an extensions PPD is often absent.
      diagnostics_->Warning(Diagnostic::Kind::kFile, Utf8(name), 0, "cannot be opened");
    }
    return 1;
  }
  sources.emplace_back(name);
  openSources_.push_back(sources.size() - 1);

  int result = 1;
  while (stream.GetStatus() == kIOOk) {
    CPPDStmt* statement = nullptr;
    if (!ParseStatement(stream, statement)) {
      result = 0;
      break;
    }
    if (!statement) continue;
    const KeywordRow* row = statement->entry;
    const bool followsRow =
        row && (!row->needsOption || statement->HasOption()) && row->form == statement->valueForm;
    if (followsRow && row->id == kIdInclude) {
      IncludeFile(*statement, list, plugIn);
      continue;
    }
    if (followsRow && row->id == kIdLanguageVersion) SetLanguage(*this, statement->value);
    list.push_back(statement);
    if (validateParsed_) Validate(*statement);
  }
  if (result == 1 && stream.GetStatus() == kIOLineTooLong) {
    ReportHere(stream.LinesPassed(), {}, Diagnostic::Severity::kWarning, Diagnostic::Kind::kSyntax,
               "line longer than 255 bytes; the rest of the file is not read");
  } else if (result == 1 && stream.GetStatus() != kIOIncomplete) {
    ReportHere(stream.LinesPassed(), {}, Diagnostic::Severity::kWarning, Diagnostic::Kind::kFile,
               "the file could not be read past this line");
  }
  // A statement cut off by the end of the data is no failure of the source.
  if (result == 0 && stream.GetStatus() == kIOIncomplete) result = 1;
  openSources_.pop_back();
  return result;
}

// Includes nest at most kMaxIncludeDepth deep, at most kMaxIncludes are followed per load,
// and a source already being parsed further up the chain (a file including itself, two
// files including each other) is not entered again.
void CPPDSettings::IncludeFile(const CPPDStmt& include, StatementList& list,
                               const CBaseFileIOPlugIn* plugIn) {
  using Severity = Diagnostic::Severity;
  using Kind = Diagnostic::Kind;
  const std::string name = "'" + Utf8(include.value) + "'";
  if (openSources_.empty()) return;
  if (openSources_.size() > kMaxIncludeDepth) {
    Report(include, Severity::kWarning, Kind::kInclude,
           "included file " + name + " is nested more than " + std::to_string(kMaxIncludeDepth) +
               " deep and is not read");
    return;
  }
  const std::optional<std::u16string> resolved =
      ResolveIncludeName(include.value, sources[openSources_.back()]);
  if (!resolved) {
    Report(include, Severity::kWarning, Kind::kInclude,
           "no path can be formed for included file " + name);
    return;
  }
  for (const size_t open : openSources_) {
    if (sources[open] == *resolved) {
      Report(include, Severity::kWarning, Kind::kInclude,
             "included file " + name + " is already being read (an include cycle)");
      return;
    }
  }
  if (includesFollowed_ >= kMaxIncludes) {
    Report(include, Severity::kWarning, Kind::kInclude,
           "more than " + std::to_string(kMaxIncludes) + " includes; " + name + " is not read");
    return;
  }
  ++includesFollowed_;
  ParseSource(*resolved, list, plugIn, &include);
}

}  // namespace PPDParser
