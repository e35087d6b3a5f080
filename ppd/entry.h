// A feature (or plain keyword) gathered from the statements of a PPD.
#pragma once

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
class CPPDEntry {
 public:
  CPPDEntry(int kind, std::u16string name) : kind(kind), name(std::move(name)) {}
  virtual ~CPPDEntry() = default;

  // Files one statement: default, query, parameter, option of this feature, or another
  // statement (whose option translation names the feature and whose value is kept).
  void AddStatement(const CPPDStmt* statement);

  int kind;
  std::u16string name;                   // a normalised keyword, "*PageSize"
  std::u16string translation;            // display name
  std::vector<const CPPDStmt*> options;  // in file order
  std::vector<const CPPDStmt*> valued;   // other statements with a value, in file order
  std::vector<const CPPDStmt*> params;   // "*Param" statements
  const CPPDStmt* noneOption = nullptr;  // last option "None", "Off" or "False"
  const CPPDStmt* defaultStatement = nullptr;
  const CPPDStmt* queryStatement = nullptr;
};

}  // namespace PPDParser
