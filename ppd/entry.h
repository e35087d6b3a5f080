// A feature (or plain keyword) gathered from the statements of a PPD.
#pragma once

#include <memory_resource>
#include <string>
#include <vector>

#include "ppd/statement.h"

namespace PPDParser {

enum EntryKind : int {
  kEntryOptions = 0,     // an option feature, also every plain keyword
  kEntryRange = 1,       // integer range
  kEntryFloatRange = 2,  // floating-point range
  kEntryNote = 3,
  kEntryStringSoup = 4,
  kEntryMixedMedia = 5,
  kEntryConstraints = 6,
};

// Refers to statements owned by the statement list of the CPPDSettings it belongs to.
// Grouping gives its lists the parse's arena, where growing them costs no heap call.
class CPPDEntry {
 public:
  using StatementRefs = std::pmr::vector<const CPPDStmt*>;

  CPPDEntry(int kind, std::u16string name,
            std::pmr::memory_resource* lists = std::pmr::get_default_resource())
      : kind(kind), name(std::move(name)), options(lists), valued(lists), params(lists) {}
  virtual ~CPPDEntry() = default;

  // Files one statement: default, query, parameter, option of this feature, or another
  // statement (whose option translation names the feature and whose value is kept).
  void AddStatement(const CPPDStmt* statement);

  int kind;
  std::u16string name;                   // a normalised keyword, "*PageSize"
  std::u16string translation;            // display name
  StatementRefs options;                 // in file order
  StatementRefs valued;                  // other statements with a value, in file order
  StatementRefs params;                  // "*Param" statements
  const CPPDStmt* noneOption = nullptr;  // last option "None", "Off" or "False"
  const CPPDStmt* defaultStatement = nullptr;
  const CPPDStmt* queryStatement = nullptr;
};

}  // namespace PPDParser
