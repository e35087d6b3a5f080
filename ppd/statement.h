// One parsed PPD statement.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>

#include "ppd/keyword_table.h"

namespace PPDParser {

// How a statement's value was written.
enum ValueForm : int {
  kFormNone = 0,        // a colon and only blanks, or an option keyword without a colon
  kFormNoValue = 1,     // the keyword (or the colon after an option keyword) ends the line
  kFormText = 2,        // plain text, optionally "/" and a translation
  kFormQuoted = 3,      // quoted text, no option keyword, not a query
  kFormSymbol = 4,      // "^" and a symbol name
  kFormInvocation = 5,  // quoted text with an option keyword, or on a query
  kFormRaw = 6,         // everything after the keyword's terminating character
  kFormRange = 7,       // a tuple through the next colon, then quoted text
};

enum Modifier : int {
  kModifierNone = 0,
  kModifierDefault = 1,
  kModifierQuery = 2,
  kModifierParam = 3
};

enum StatementError : int {
  kErrorNone = 0,
  kErrorRepeated = 1,       // a once-only keyword seen again
  kErrorMissingOption = 2,  // the keyword needs an option keyword
  kErrorForm = 3,           // the value form differs from the keyword's
};

// A statement's texts: in the arena of the CPPDSettings that parsed it, or in the default
// resource for a statement made elsewhere.
using StatementText = std::pmr::u16string;

struct CPPDStmt {
  CPPDStmt() = default;
  explicit CPPDStmt(std::pmr::memory_resource* texts)
      : keyword(texts),
        rawKeyword(texts),
        option(texts),
        optionTranslation(texts),
        value(texts),
        valueTranslation(texts) {}

  const KeywordRow* entry = nullptr;  // row of rawKeyword, or null for an unknown keyword
  int valueForm = kFormNone;
  int modifier = kModifierNone;
  int group = 0;  // bucket hint: the row's group, else the "*%" prefix's
  int error = kErrorNone;
  int64_t position = 0;             // byte offset of the statement's line in its source
  int valueCount = 0;               // pieces appended to value: one per line of a quoted value
  StatementText keyword;            // "*Default", "*?" or "*Param" replaced by "*"
  StatementText rawKeyword;         // as written (after a "*%" prefix was rewritten)
  StatementText option;             // hexadecimal substrings decoded
  StatementText optionTranslation;  // hexadecimal substrings decoded
  StatementText value;
  StatementText valueTranslation;

  bool HasOption() const { return !option.empty(); }
  int KeywordId() const { return entry ? entry->id : -1; }
};

}  // namespace PPDParser
