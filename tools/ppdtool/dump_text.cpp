/*
 * Renders the object SettingsToJson builds as text: the code page and language, the present
 * sections with sizes, a line per feature with its options indented beneath, and a line per
 * constraint record with the pairs it forbids. Each feature's line is chosen by which fields the
 * object holds, not by its kind.
 */
#include "tools/ppdtool/dump_text.h"

#include <cstdio>
#include <string>

namespace ppdtool {

namespace {

using nlohmann::json;

// A text shown in quotes (with its line breaks escaped, so that it stays on one line), or
// "-" when absent.
std::string Shown(const json& text) {
  // Only CR and LF are escaped, so a two-line text such as a, line feed, b shows as "a\nb" on one
  // line; null gives "-".
  if (!text.is_string()) return "-";
  std::string shown = "\"";
  for (const char c : text.get<std::string>()) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string Number(const json& value) { return value.dump(); }

void PrintFeature(const json& feature, std::ostream& out) {
  const json& kind = feature["kind"];
  out << "  [" << feature["section"] << "] "
      << (kind.is_string() ? kind.get<std::string>() : kind.dump()) << ' '
      << Shown(feature["keyword"]) << ' ' << Shown(feature["translation"]);
  // Ranges are known by min, notes by maxLength, option features by options; other kinds print
  // just kind, keyword and translation.
  if (feature.contains("min")) {
    out << " min " << Number(feature["min"]) << " max " << Number(feature["max"]) << " default "
        << Number(feature["default"]);
  } else if (feature.contains("maxLength")) {
    out << " max length " << feature["maxLength"] << " default " << Shown(feature["default"]);
  } else if (feature.contains("options")) {
    out << " default " << Shown(feature["default"]);
  }
  out << '\n';
  if (!feature.contains("options")) return;
  for (const json& option : feature["options"]) {
    out << "      " << Shown(option["name"]) << ' ' << Shown(option["translation"]) << ": "
        << Shown(option["invocation"]) << '\n';
  }
}

std::string Pair(const json& pair) {
  // A pair without an option prints only its key.
  return Shown(pair["key"]) + (pair["option"].is_null() ? "" : " " + Shown(pair["option"]));
}

}  // namespace

void PrintSettingsDump(const json& dump, std::ostream& out) {
  char language[16];
  // The language id as four hex digits, e.g. 1033 gives 0x0409.
  std::snprintf(language, sizeof language, "0x%04X", dump["languageId"].get<unsigned>());
  out << "code page " << dump["codePage"] << ", language " << language << ' '
      << Shown(dump["languageCode"]) << '\n';
  out << "sections:";
  for (const json& section : dump["sections"]) {
    out << ' ' << section["index"] << " (" << section["size"] << " bytes)";
  }
  out << "\n\nfeatures (" << dump["features"].size() << "):\n";
  for (const json& feature : dump["features"]) PrintFeature(feature, out);
  out << "\nconstraints (" << dump["constraints"].size() << " records):\n";
  for (const json& record : dump["constraints"]) {
    // A record with no children ends at "forbids".
    out << "  [" << record["section"] << "] " << Pair(record) << " forbids";
    const char* separator = " ";
    for (const json& pair : record["constrains"]) {
      out << separator << Pair(pair);
      separator = ", ";
    }
    out << '\n';
  }
}

}  // namespace ppdtool
