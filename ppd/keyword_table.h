// The PPD keywords the parser knows: for each its id, whether it may repeat, the value
// form it must have, whether it needs an option keyword and its default bucket.
#pragma once

#include <cstddef>
#include <string_view>

namespace PPDParser {

struct CPPDStmt;

struct KeywordRow {
  std::u16string_view keyword;  // as written in PPD files, with its leading '*'
  int id;                       // unique, except a private range or note keyword and its twin
  int repeat;                   // 1: any number of times; 0 or 2: only the first is valid
  int form;                     // value form a valid statement has (1..7)
  int needsOption;              // 1: a valid statement carries an option keyword
  int group;                    // default bucket (0 none)
};

// Slots of the table: every keyword id is below this.
inline constexpr int kKeywordSlots = 268;
// Rows in use; the remaining slots are empty.
inline constexpr size_t kKeywordRows = 265;

// Ids with a role outside validation.
inline constexpr int kIdOpenUI = 2;
inline constexpr int kIdCloseUI = 3;
inline constexpr int kIdOpenGroup = 4;
inline constexpr int kIdCloseGroup = 5;
inline constexpr int kIdOpenSubGroup = 6;
inline constexpr int kIdCloseSubGroup = 7;
inline constexpr int kIdUIConstraints = 11;
inline constexpr int kIdNonUIConstraints = 12;
inline constexpr int kIdInclude = 13;
inline constexpr int kIdLanguageVersion = 18;
inline constexpr int kIdRange = 258;
inline constexpr int kIdUnitRange = 259;
inline constexpr int kIdFloatRange = 260;
inline constexpr int kIdJobNote = 261;
inline constexpr int kIdStringSoup = 266;
inline constexpr int kIdMixedMedia = 267;

// Accessor of the table. Stateless; make one wherever a look-up is needed. Keywords match
// without regard to the case of A-Z.
class CPPDStmtInfo {
 public:
  virtual ~CPPDStmtInfo() = default;
  const KeywordRow* FindKeyword(std::u16string_view keyword) const;
  // The row of the statement's raw keyword.
  const KeywordRow* FindStatement(const CPPDStmt& statement) const;

  // All rows, sorted by keyword (for inspection and tests).
  static const KeywordRow* Rows();
};

}  // namespace PPDParser
