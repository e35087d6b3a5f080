// The parse context of one PPD load: the statements of the PPD and its included files,
// the language they are read in, and the feature entries grouped from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "ppd/base_io.h"
#include "ppd/entry.h"
#include "ppd/io_plugin.h"
#include "ppd/keyword_table.h"
#include "ppd/statement.h"
#include "ppd/statement_arena.h"

namespace PPDParser {

inline constexpr size_t kBucketCount = 8;
// Nested "*Include" levels followed below the source a load starts from.
inline constexpr size_t kMaxIncludeDepth = 8;
// "*Include" statements followed in one load: a file that includes differently spelt names
// of itself many times over would otherwise multiply the work at every level.
inline constexpr size_t kMaxIncludes = 64;

// Statements live in the arenas of the CPPDSettings that parsed them and are released with
// them, never one by one: an arena statement holds nothing its arenas do not release.
using StatementList = std::vector<CPPDStmt*>;
using Bucket = std::vector<std::unique_ptr<CPPDEntry>>;

class CPPDSettings {
  // Declared first, so that they outlive what they hold: the statements, their copied
  // texts and the entries' lists; and the widened lines most statement texts refer to.
  StatementArena statementMemory_;
  StatementArena lineMemory_;

 public:
  // Sources are opened through plug-ins of the kind of `plugIn` (not kept); with none,
  // through files. What the loads and the grouping find wrong goes to `diagnostics` (not
  // kept past this object; null: not reported).
  explicit CPPDSettings(const CBaseFileIOPlugIn* plugIn = nullptr,
                        Diagnostics* diagnostics = nullptr);
  virtual ~CPPDSettings() = default;
  CPPDSettings(const CPPDSettings&) = delete;
  CPPDSettings& operator=(const CPPDSettings&) = delete;

  // Parses the source `name` (through `plugIn`, or the default plug-in), appends its
  // statements and validates the whole list. The result of ParseFile.
  int LoadSource(std::u16string_view name, const CBaseFileIOPlugIn* plugIn = nullptr);
  // Parses one source and its includes into `statements`: 1, also when the source cannot
  // be opened or ends in an over-long line; 0 when a statement fails to parse before the
  // end of the data, or no plug-in instance can be made. A closed quoted value followed
  // by stray text keeps its value and is reported as a warning.
  int ParseFile(std::u16string_view name, StatementList& statements,
                const CBaseFileIOPlugIn* plugIn);
  // Reads one line of `stream`: 1 with or without a statement (comments, blank lines, the
  // end of the data), 0 when the statement fails to parse.
  // The statement, if any, is left in `statement` (else null); it lives as long as this
  // object.
  int ParseStatement(CBaseIO& stream, CPPDStmt*& statement);
  // Files the statements into feature entries in the eight buckets (replacing any earlier
  // grouping). 1 on success.
  int Group();

  // The name of the source `statement` was read from, as given to the plug-in; empty for a
  // statement this object did not parse.
  std::u16string_view SourceName(const CPPDStmt& statement) const;
  // Adds a finding about `statement` (its source, line and raw keyword) to the diagnostics.
  void Report(const CPPDStmt& statement, Diagnostic::Severity severity, Diagnostic::Kind kind,
              std::string message) const;
  Diagnostics* diagnostics() const { return diagnostics_; }

  const CPPDEntry* uiConstraints = nullptr;     // first entry a "*UIConstraints" went to
  const CPPDEntry* nonUIConstraints = nullptr;  // likewise for "*NonUIConstraints"
  StatementList statements;                     // file order; includes where they stood
  std::array<Bucket, kBucketCount> buckets;
  uint32_t codePage = 3;  // the thread's ANSI code page until "*LanguageVersion"
  uint16_t language = 0;  // 0: the platform's default choice
  std::u16string languageCode = u"en";
  std::vector<std::u16string> sources;  // every source opened, in order: CPPDStmt::source

 private:
  // Marks a repeated once-only keyword, a missing option keyword or a wrong value form.
  void Validate(CPPDStmt& statement);
  CPPDStmt* NewStatement();
  // ParseFile of `name`, which the statement `includedBy` includes (null: none).
  int ParseSource(std::u16string_view name, StatementList& statements,
                  const CBaseFileIOPlugIn* plugIn, const CPPDStmt* includedBy);
  void IncludeFile(const CPPDStmt& include, StatementList& statements,
                   const CBaseFileIOPlugIn* plugIn);
  // Says why `statement` failed to parse, from the state `stream` was left in.
  void ReportFailedStatement(const CBaseIO& stream, const CPPDStmt& statement) const;
  // Adds a finding at `line` of the source being parsed.
  void ReportHere(int line, std::u16string_view keyword, Diagnostic::Severity severity,
                  Diagnostic::Kind kind, std::string message) const;

  std::unique_ptr<CBaseFileIOPlugIn> plugIn_;
  std::array<const CPPDStmt*, kKeywordSlots> byId_{};
  Diagnostics* diagnostics_;
  std::vector<size_t> openSources_;  // the include chain being parsed, indices of `sources`
  size_t includesFollowed_ = 0;      // in the current load
  int loads_ = 0;                    // LoadSource calls so far
  std::u16string_view lastKeyword_;  // the raw keyword last looked up, and its row
  const KeywordRow* lastKeywordRow_ = nullptr;
  bool validateParsed_ = false;  // ParseFile validates what it adds (a load)
};

}  // namespace PPDParser
