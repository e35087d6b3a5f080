/*
 * Files each statement into one place on its entry. The modifier is checked first, so default,
 * query and parameter statements never count as options.
 */
#include "ppd/entry.h"

namespace PPDParser {

void CPPDEntry::AddStatement(const CPPDStmt* statement) {
  if (!statement) return;
  switch (statement->modifier) {
    case kModifierDefault:
      defaultStatement = statement;
      return;
    case kModifierQuery:
      queryStatement = statement;
      return;
    case kModifierParam:
      params.push_back(statement);
      return;
    default:
      break;
  }
  // Only a statement whose raw keyword equals the entry's name is an option. A statement with an
  // option under another keyword only sets the translation, and the last such statement wins.
  if (statement->HasOption() && TextsEqual(statement->rawKeyword, name)) {
    options.push_back(statement);
    const StatementText& option = statement->option;
    if (option == u"None" || option == u"Off" || option == u"False") noneOption = statement;
    return;
  }
  if (statement->HasOption()) translation = statement->optionTranslation;
  if (statement->valueCount != 0) valued.push_back(statement);
}

}  // namespace PPDParser
