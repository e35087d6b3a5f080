// Settings are read once per process, so each case runs in a child process with its own
// environment.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "tests/platform/child_process.h"

namespace platform {
namespace {

using platform_test::InChild;

// With nothing set, the ANSI code page is 1252 and the runtime directory, pass phrase and OEM
// plugin are all empty or absent.
TEST(Settings, DefaultsWithoutEnvironment) {
  InChild([] {},
          [] {
            const Settings& s = GetSettings();
            return s.ansiCodePage == 1252 && s.runtimeDir.empty() && !s.passPhrase &&
                   s.oemPlugin.empty();
          });
}

TEST(Settings, ReadFromTheEnvironmentOnce) {
  InChild(
      [] {
        ::setenv("BIDI_ANSI_CODEPAGE", "932", 1);
        ::setenv("BIDI_RUNTIME_DIR", "/run/x", 1);
        ::setenv("BIDI_PASSPHRASE", "p\xC3\xA4ss", 1);
        ::setenv("BIDI_OEM_PLUGIN", "/opt/oem.so", 1);
      },
      [] {
        const Settings& first = GetSettings();
        ::setenv("BIDI_ANSI_CODEPAGE", "1251", 1);
        const Settings& again = GetSettings();
        return &first == &again && again.ansiCodePage == 932 && again.runtimeDir == "/run/x" &&
               again.passPhrase == "p\xC3\xA4ss" && again.oemPlugin == "/opt/oem.so";
      });
}

TEST(Settings, MalformedCodePageKeepsTheDefault) {
  // Each value fails a whole-string decimal parse: letters, trailing text, a sign, a number above
  // 32 bits, and a leading space.
  for (const char* value : {"abc", "932x", "-1", "99999999999", " 932"}) {
    InChild([value] { ::setenv("BIDI_ANSI_CODEPAGE", value, 1); },
            [] { return GetSettings().ansiCodePage == 1252; });
  }
}

TEST(Settings, EmptyValuesCountAsUnset) {
  InChild(
      [] {
        ::setenv("BIDI_PASSPHRASE", "", 1);
        ::setenv("BIDI_RUNTIME_DIR", "", 1);
      },
      [] { return !GetSettings().passPhrase && GetSettings().runtimeDir.empty(); });
}

// A setting that names no convertible code page (or names 0 or 3 themselves) falls back.
TEST(Settings, AnsiCodePageMustNameAConvertibleCodePage) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"1251", 1251}, {"65001", 65001}, {"437", 1252}, {"0", 1252}, {"3", 1252}};
  for (const auto& c : cases) {
    const char* value = c.first;
    const uint32_t expected = c.second;
    InChild([value] { ::setenv("BIDI_ANSI_CODEPAGE", value, 1); },
            [expected] {
              // Resolving kCodePageThreadAnsi must give the same answer as AnsiCodePage.
              return AnsiCodePage() == expected && ResolveCodePage(kCodePageThreadAnsi) == expected;
            });
  }
}

}  // namespace
}  // namespace platform
