/*
 * Formats one diagnostic as a single line and records diagnostics in the order found. Error and
 * Warning differ only in the severity they store, and HasErrors is true exactly when FirstError
 * finds one.
 */
#include "common/diagnostic.h"

#include <algorithm>

std::string Diagnostic::Format() const {
  std::string text = file;
  // A line number is shown only with a file. For example, "a.ppd", 12, "*PageSize", "bad" gives
  // "a.ppd:12: *PageSize: bad", while a warning with no file or keyword gives "warning: bad".
  if (!file.empty() && line > 0) text += ":" + std::to_string(line);
  if (!text.empty()) text += ": ";
  if (severity == Severity::kWarning) text += "warning: ";
  if (!keyword.empty()) text += keyword + ": ";
  return text + message;
}

void Diagnostics::Error(Diagnostic::Kind kind, std::string file, int line, std::string message,
                        std::string keyword) {
  all_.push_back({Diagnostic::Severity::kError, kind, std::move(file), line, std::move(keyword),
                  std::move(message)});
}

void Diagnostics::Warning(Diagnostic::Kind kind, std::string file, int line, std::string message,
                          std::string keyword) {
  all_.push_back({Diagnostic::Severity::kWarning, kind, std::move(file), line, std::move(keyword),
                  std::move(message)});
}

bool Diagnostics::HasErrors() const { return FirstError() != nullptr; }

const Diagnostic* Diagnostics::FirstError() const {
  auto found = std::find_if(all_.begin(), all_.end(), [](const Diagnostic& diagnostic) {
    return diagnostic.severity == Diagnostic::Severity::kError;
  });
  // The pointer is into `all_`, so a later Add, Error or Warning may invalidate it.
  return found == all_.end() ? nullptr : &*found;
}
