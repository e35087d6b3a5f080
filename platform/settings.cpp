/*
 * Reads the BIDI_ environment variables into a Settings value on GetSettings' first call; the
 * function-local static makes that read happen once, even with concurrent first callers.
 */
#include "platform/settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so an empty BIDI_PASSPHRASE leaves passPhrase without a
  // value.
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A decimal code page number; anything else keeps the default.
uint32_t ParseCodePage(const char* text, uint32_t fallback) {
  if (text == nullptr) return fallback;
  const std::string_view view(text);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // from_chars must consume the whole text: "65001" gives 65001, while "1252x", "-1" or a value
  // beyond 32 bits keeps the fallback.
  if (error != std::errc() || end != view.data() + view.size()) return fallback;
  return value;
}

Settings ReadSettings() {
  Settings settings;
  settings.ansiCodePage = ParseCodePage(Variable("BIDI_ANSI_CODEPAGE"), settings.ansiCodePage);
  if (const char* dir = Variable("BIDI_RUNTIME_DIR")) settings.runtimeDir = dir;
  if (const char* phrase = Variable("BIDI_PASSPHRASE")) settings.passPhrase = phrase;
  if (const char* plugin = Variable("BIDI_OEM_PLUGIN")) settings.oemPlugin = plugin;
  return settings;
}

}  // namespace

const Settings& GetSettings() {
  static const Settings settings = ReadSettings();
  return settings;
}

}  // namespace platform
