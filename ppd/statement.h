// One parsed PPD statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>

#include "common/texts_equal.h"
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

// A statement's text, read as a std::u16string_view. Assigned a text, it copies it into
// the memory resource it was made with. The parser instead points most texts at the
// widened source line they were read from (Refer), which lives as long as the statement:
// copying every keyword, option and value was a large part of a parse.
class StatementText {
 public:
  explicit StatementText(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : memory_(memory) {}
  // A copy owns its characters, in the default memory resource.
  StatementText(const StatementText& other) : StatementText() { *this = other.View(); }
  StatementText& operator=(const StatementText& other) { return *this = other.View(); }
  StatementText& operator=(std::u16string_view text) {
    if (text.empty()) {
      Release();
      return *this;
    }
    auto* copy = static_cast<char16_t*>(
        memory_->allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
    text.copy(copy, text.size());
    Release();
    data_ = copy;
    size_ = text.size();
    owned_ = true;
    return *this;
  }
  ~StatementText() { Release(); }

  // Shows `text` without copying it: its characters must outlive this object.
  void Refer(std::u16string_view text) {
    Release();
    data_ = text.data();
    size_ = text.size();
  }

  std::u16string_view View() const { return {data_, size_}; }
  operator std::u16string_view() const { return View(); }
  const char16_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char16_t* begin() const { return data_; }
  const char16_t* end() const { return data_ + size_; }
  char16_t operator[](size_t at) const { return data_[at]; }

  friend bool operator==(const StatementText& a, std::u16string_view b) {
    return TextsEqual(a.View(), b);
  }
  // Spelt out: with only the one above, comparing two texts is ambiguous to clang.
  friend bool operator==(const StatementText& a, const StatementText& b) {
    return TextsEqual(a.View(), b.View());
  }

 private:
  void Release() {
    if (owned_)
      memory_->deallocate(const_cast<char16_t*>(data_), size_ * sizeof(char16_t),
                          alignof(char16_t));
    data_ = u"";
    size_ = 0;
    owned_ = false;
  }

  const char16_t* data_ = u"";
  size_t size_ = 0;
  std::pmr::memory_resource* memory_;
  bool owned_ = false;
};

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
  int line = 0;                     // 1-based number of that line
  int source = -1;                  // index of its source in CPPDSettings::sources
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
