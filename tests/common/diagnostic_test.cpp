/*
 * Checks how a Diagnostic renders as text and how Diagnostics collects entries. Format writes the
 * file, then the line only when it is nonzero, then "warning:" for warnings, then the keyword, and
 * finally the message; each part appears only when it applies. FirstError returns the earliest
 * error added and passes over warnings, and all() keeps every entry, warnings included.
 */
#include "common/diagnostic.h"

#include <gtest/gtest.h>

TEST(Diagnostic, FormatsOnlyThePartsThatApply) {
  using Kind = Diagnostic::Kind;
  using Severity = Diagnostic::Severity;
  const struct {
    Diagnostic diagnostic;
    const char* expected;
  } cases[] = {
      {{Severity::kError, Kind::kSyntax, "a.ppd", 12, "", "no closing quote"},
       "a.ppd:12: no closing quote"},
      {{Severity::kError, Kind::kFile, "a.ppd", 0, "", "cannot read"}, "a.ppd: cannot read"},
      {{Severity::kWarning, Kind::kKeyword, "a.ppd", 3, "*PageSize", "repeated"},
       "a.ppd:3: warning: *PageSize: repeated"},
      {{Severity::kError, Kind::kLimit, "", 0, "", "too many strings"}, "too many strings"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.diagnostic.Format(), c.expected);
}

TEST(Diagnostics, FirstErrorSkipsWarnings) {
  Diagnostics found;
  EXPECT_FALSE(found.HasErrors());
  found.Warning(Diagnostic::Kind::kKeyword, "a.ppd", 1, "odd");
  // With only a warning recorded, there is no first error, and HasErrors stayed false before it.
  EXPECT_EQ(found.FirstError(), nullptr);
  found.Error(Diagnostic::Kind::kSyntax, "a.ppd", 2, "broken");
  found.Error(Diagnostic::Kind::kSyntax, "a.ppd", 3, "also broken");
  ASSERT_NE(found.FirstError(), nullptr);
  EXPECT_EQ(found.FirstError()->line, 2);
  EXPECT_EQ(found.all().size(), 3u);
}
