// How bidictl prints what the server returns.
#pragma once

#include <string>

// Settings text (lists of NUL-terminated name/value pairs, each list closed by a NUL) as
// one "NAME<tab>VALUE" line per pair, with tab, newline and backslash escaped as \t, \n
// and \\.
std::string FormatSettingsText(const std::u16string& text);

// UTF-16LE bytes as wide text; a trailing odd byte is dropped.
std::u16string DecodeUtf16Le(const std::string& bytes);
