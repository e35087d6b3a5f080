/*
 * Turns the error marks that keyword validation left on statements into warnings, one per marked
 * statement, naming its source and line. A repeated keyword also points back to the first
 * statement that used the same keyword id.
 */
#include "ppd/keyword_findings.h"

#include <array>
#include <string>

#include "platform/codepage.h"

namespace PPDParser {

namespace {

// How each value form reads in a message.
std::string FormName(int form) {
  constexpr std::array<const char*, 8> kNames = {
      "empty (nothing after the colon)",
      "absent",
      "plain text",
      "quoted text",
      "a symbol reference (^name)",
      "an invocation (quoted text after an option keyword, or a query)",
      "raw text",
      "a range and quoted text",
  };
  // A form outside the eight names is printed as its number, for example "form 9".
  return form >= 0 && static_cast<size_t>(form) < kNames.size() ? kNames[static_cast<size_t>(form)]
                                                                : "form " + std::to_string(form);
}

}  // namespace

void ReportKeywordFindings(const CPPDSettings& settings, Diagnostics& diagnostics) {
  // The first statement of each keyword id, which a repetition points back to.
  std::array<const CPPDStmt*, kKeywordSlots> first{};
  for (const CPPDStmt* statement : settings.statements) {
    const KeywordRow* row = statement->entry;
    if (!row) continue;
    const bool slotted = row->id >= 0 && row->id < kKeywordSlots;
    // The first statement of each id is recorded whether or not it was marked. Rows sharing an id,
    // such as "*JobNote" and "*QRVJobNote", share its slot, and ids outside the array get no
    // back-reference.
    const CPPDStmt* earlier = slotted ? first[static_cast<size_t>(row->id)] : nullptr;
    if (slotted && !earlier) first[static_cast<size_t>(row->id)] = statement;

    std::string message;
    switch (statement->error) {
      case kErrorRepeated:
        message = "may be given only once";
        if (earlier) {
          message += "; first given at ";
          // The earlier statement's source is named only when it differs from this statement's
          // source.
          if (earlier->source != statement->source) {
            message += platform::WideToUtf8(settings.SourceName(*earlier)) + ":";
          }
          message += "line " + std::to_string(earlier->line);
        }
        break;
      case kErrorMissingOption:
        message = "needs an option keyword";
        break;
      case kErrorForm:
        message = "the value is " + FormName(statement->valueForm) + " where the keyword table " +
                  "expects " + FormName(row->form);
        break;
      default:
        // Statements without one of these marks produce no warning.
        continue;
    }
    diagnostics.Warning(Diagnostic::Kind::kKeyword,
                        platform::WideToUtf8(settings.SourceName(*statement)), statement->line,
                        std::move(message), platform::WideToUtf8(statement->rawKeyword));
  }
}

}  // namespace PPDParser
