#include "ppd/ppd_settings.h"

#include "platform/codepage.h"
#include "ppd/file_io_plugin.h"

namespace PPDParser {

CPPDSettings::CPPDSettings(const CBaseFileIOPlugIn* plugIn, Diagnostics* diagnostics)
    : plugIn_(plugIn ? plugIn->CreateInstance({}, 0) : std::make_unique<CFileIOPlugIn>()),
      diagnostics_(diagnostics) {}

std::u16string_view CPPDSettings::SourceName(const CPPDStmt& statement) const {
  if (statement.source < 0 || static_cast<size_t>(statement.source) >= sources.size()) return {};
  return sources[static_cast<size_t>(statement.source)];
}

void CPPDSettings::Report(const CPPDStmt& statement, Diagnostic::Severity severity,
                          Diagnostic::Kind kind, std::string message) const {
  if (!diagnostics_) return;
  diagnostics_->Add({severity, kind, platform::WideToUtf8(SourceName(statement)), statement.line,
                     platform::WideToUtf8(statement.rawKeyword), std::move(message)});
}

void CPPDSettings::ReportHere(int line, std::u16string_view keyword, Diagnostic::Severity severity,
                              Diagnostic::Kind kind, std::string message) const {
  if (!diagnostics_) return;
  const std::u16string_view file =
      openSources_.empty() ? std::u16string_view() : sources[openSources_.back()];
  diagnostics_->Add({severity, kind, platform::WideToUtf8(file), line,
                     platform::WideToUtf8(keyword), std::move(message)});
}

int CPPDSettings::LoadSource(std::u16string_view name, const CBaseFileIOPlugIn* plugIn) {
  includesFollowed_ = 0;
  ++loads_;
  // The whole list is validated in order: the statements of earlier loads now, each new
  // one as it is parsed. Nothing a parse does depends on the slots or the errors, so this
  // gives what a pass over the finished list gives, without walking it a second time.
  for (CPPDStmt* statement : statements) Validate(*statement);
  validateParsed_ = true;
  const int result = ParseFile(name, statements, plugIn);
  validateParsed_ = false;
  return result;
}

// The slots keep their statements from one load to the next, so once-only keywords of an
// earlier source count against a later one.
void CPPDSettings::Validate(CPPDStmt& statement) {
  const KeywordRow* row = statement.entry;
  bool repeated = false;
  if (row && row->id >= 0 && row->id < kKeywordSlots) {
    const CPPDStmt*& slot = byId_[static_cast<size_t>(row->id)];
    if (row->repeat == 1 || !slot || row->needsOption) {
      slot = &statement;
    } else {
      repeated = true;
    }
  }
  if (repeated) {
    statement.error = kErrorRepeated;
  } else if (!row) {
    statement.error = kErrorNone;
  } else if (row->needsOption && !statement.HasOption()) {
    statement.error = kErrorMissingOption;
  } else if (row->form != statement.valueForm) {
    statement.error = kErrorForm;
  } else {
    statement.error = kErrorNone;
  }
}

}  // namespace PPDParser
