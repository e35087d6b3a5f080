// Why the engine refused or questioned a PPD or a cache file, and where: the file, the line
// and the keyword at fault, in words the PPD's author or the user can act on. Functions that
// keep their 1/0 results take an optional Diagnostics to fill in.
#pragma once

#include <string>
#include <vector>

struct Diagnostic {
  enum class Severity { kError, kWarning };
  enum class Kind {
    kFile,        // cannot be opened, read or written
    kNotPpd,      // no "*PPD-Adobe" first line
    kSyntax,      // a statement the parser cannot take
    kInclude,     // an included file that is missing or nested too deep
    kLimit,       // more than the compiled format can hold
    kConstraint,  // a constraint that names an unknown keyword or option
    kKeyword,     // what the keyword table says of a statement
    kCache,       // a damaged or unreadable cache file or section
  };

  Severity severity = Severity::kError;
  Kind kind = Kind::kSyntax;
  std::string file;     // UTF-8 path; empty when no file applies
  int line = 0;         // 1-based; 0 when no line applies
  std::string keyword;  // the statement's keyword, empty when none applies
  std::string message;

  // "FILE:LINE: message", without the parts that do not apply; warnings say so.
  std::string Format() const;
};

// What one parse, compile or load found, in the order found.
class Diagnostics {
 public:
  void Add(Diagnostic diagnostic) { all_.push_back(std::move(diagnostic)); }
  void Error(Diagnostic::Kind kind, std::string file, int line, std::string message,
             std::string keyword = {});
  void Warning(Diagnostic::Kind kind, std::string file, int line, std::string message,
               std::string keyword = {});

  const std::vector<Diagnostic>& all() const { return all_; }
  bool empty() const { return all_.empty(); }
  bool HasErrors() const;
  // The first error, or null.
  const Diagnostic* FirstError() const;

 private:
  std::vector<Diagnostic> all_;
};
