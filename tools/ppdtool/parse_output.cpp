/*
 * Renders a parsed and grouped CPPDSettings in one of two forms: a JSON object, or indented text.
 * Each form shows the code page and language, then every statement in stored order, then each
 * bucket's entries. All UTF-16 fields are converted to UTF-8. The text form escapes CR, LF and tab
 * so each statement stays on one line; the JSON form leaves those characters to the library's own
 * string escaping.
 */
#include "tools/ppdtool/parse_output.h"

#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace ppdtool {

namespace {

using nlohmann::json;
using PPDParser::CPPDEntry;
using PPDParser::CPPDStmt;

std::string Utf8(std::u16string_view text) { return platform::WideToUtf8(text); }

// A statement with no entry gets a null `keywordId`, where the text form prints "-".
json StatementToJson(const CPPDStmt& s) {
  return json{
      {"rawKeyword", Utf8(s.rawKeyword)},
      {"keyword", Utf8(s.keyword)},
      {"option", Utf8(s.option)},
      {"optionTranslation", Utf8(s.optionTranslation)},
      {"value", Utf8(s.value)},
      {"valueTranslation", Utf8(s.valueTranslation)},
      {"valueForm", s.valueForm},
      {"modifier", s.modifier},
      {"group", s.group},
      {"error", s.error},
      {"position", s.position},
      {"valueCount", s.valueCount},
      {"keywordId", s.entry ? json(s.entry->id) : json(nullptr)},
  };
}

// Options appear by their option names only, `query` only says whether a query statement exists,
// and `valued` and `params` are counts, not contents.
json EntryToJson(const CPPDEntry& e) {
  json options = json::array();
  for (const CPPDStmt* option : e.options) options.push_back(Utf8(option->option));
  return json{
      {"kind", e.kind},
      {"name", Utf8(e.name)},
      {"translation", Utf8(e.translation)},
      {"options", std::move(options)},
      {"default", e.defaultStatement ? json(Utf8(e.defaultStatement->value)) : json(nullptr)},
      {"query", e.queryStatement != nullptr},
      {"noneOption", e.noneOption ? json(Utf8(e.noneOption->option)) : json(nullptr)},
      {"valued", e.valued.size()},
      {"params", e.params.size()},
  };
}

// Line breaks and tabs inside values shown as escapes, so each statement stays one line.
std::string Shown(std::u16string_view text) {
  // Works byte by byte on the UTF-8 text; bytes of multibyte characters never equal these
  // controls, so they pass through. For example, "a", CR, LF, "b" becomes the six characters
  // a\r\nb.
  std::string shown;
  for (const char c : Utf8(text)) {
    switch (c) {
      case '\r':
        shown += "\\r";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\t':
        shown += "\\t";
        break;
      default:
        shown += c;
    }
  }
  return shown;
}

}  // namespace

// A bucket's position in `buckets` is its index in the settings, matching the text form's "bucket
// N".
json ParseResultToJson(const PPDParser::CPPDSettings& settings) {
  json statements = json::array();
  for (const auto& statement : settings.statements) {
    statements.push_back(StatementToJson(*statement));
  }
  json buckets = json::array();
  for (const auto& bucket : settings.buckets) {
    json entries = json::array();
    for (const auto& entry : bucket) entries.push_back(EntryToJson(*entry));
    buckets.push_back(std::move(entries));
  }
  return json{
      {"codePage", settings.codePage},
      {"language", settings.language},
      {"languageCode", Utf8(settings.languageCode)},
      {"statements", std::move(statements)},
      {"buckets", std::move(buckets)},
  };
}

void PrintParseResult(const PPDParser::CPPDSettings& settings, std::ostream& out) {
  char language[16];
  // Four hex digits at least, so 1033 prints as 0x0409; sixteen bytes leave room for any 32-bit
  // value.
  std::snprintf(language, sizeof language, "0x%04X", settings.language);
  out << "code page " << settings.codePage << ", language " << language << " ("
      << Utf8(settings.languageCode) << ")\n\n";

  out << settings.statements.size() << " statements\n";
  for (const auto& owned : settings.statements) {
    const CPPDStmt& s = *owned;
    out << "  @" << s.position << ' ' << Shown(s.rawKeyword);
    // The option part appears when either the option or its translation is present, so an empty
    // option with a translation prints as "/translation".
    if (!s.option.empty() || !s.optionTranslation.empty()) {
      out << ' ' << Shown(s.option);
      if (!s.optionTranslation.empty()) out << '/' << Shown(s.optionTranslation);
    }
    out << ": \"" << Shown(s.value) << '"';
    if (!s.valueTranslation.empty()) out << '/' << Shown(s.valueTranslation);
    out << "  [form " << s.valueForm << ", modifier " << s.modifier << ", group " << s.group
        << ", error " << s.error << ", pieces " << s.valueCount << ", id ";
    if (s.entry) {
      out << s.entry->id;
    } else {
      out << '-';
    }
    out << "]\n";
  }

  // Buckets are numbered from 0, and each one's header line shows its entry count.
  for (size_t index = 0; index < settings.buckets.size(); ++index) {
    const auto& bucket = settings.buckets[index];
    out << "\nbucket " << index << ": " << bucket.size() << " entries\n";
    for (const auto& owned : bucket) {
      const CPPDEntry& e = *owned;
      out << "  " << Shown(e.name) << " (kind " << e.kind << ")";
      if (!e.translation.empty()) out << " \"" << Shown(e.translation) << '"';
      out << '\n';
      if (!e.options.empty()) {
        out << "    options:";
        for (const CPPDStmt* option : e.options) out << ' ' << Shown(option->option);
        out << '\n';
      }
      // The default, none-option and query lines appear only when the entry has them.
      if (e.defaultStatement) out << "    default: " << Shown(e.defaultStatement->value) << '\n';
      if (e.noneOption) out << "    none option: " << Shown(e.noneOption->option) << '\n';
      if (e.queryStatement) out << "    query: yes\n";
      out << "    valued " << e.valued.size() << ", params " << e.params.size() << '\n';
    }
  }
}

}  // namespace ppdtool
