// Shared by the tests of the compile pipeline and the settings manager: a small PPD, its
// Japanese variant, and settings made the way the manager makes them, from a manager of
// the test's own (standing for a fresh process).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "compiler/cfg_settings.h"
#include "compiler/cfg_settings_manager.h"
#include "platform/codepage.h"
#include "tests/ppd/ppd_test_util.h"

namespace pipeline_test {

using ppd_test::ScratchDir;
using ppd_test::U;
using ppd_test::Utf8;

// Option features in two buckets, a range and a note, and constraints in both directions.
// "*Duplex" has the neutral option None; "*InputSlot" defaults to Upper.
inline constexpr std::string_view kSmallPpd =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*OpenUI *PageSize/Page Size: PickOne\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*PageSize Legal/US Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *Duplex/Two-Sided: PickOne\n"
    "*DefaultDuplex: None\n"
    "*Duplex None/Off: \"\"\n"
    "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true>>setpagedevice\"\n"
    "*CloseUI: *Duplex\n"
    "*OpenUI *MediaType/Media Type: PickOne\n"
    "*DefaultMediaType: Plain\n"
    "*MediaType Plain/Plain: \"\"\n"
    "*MediaType Transparency/Transparency: \"\"\n"
    "*CloseUI: *MediaType\n"
    "*OpenUI *InputSlot/Paper Source: PickOne\n"
    "*DefaultInputSlot: Upper\n"
    "*InputSlot Upper/Upper Tray: \"\"\n"
    "*InputSlot Lower/Lower Tray: \"\"\n"
    "*InputSlot Manual/Manual Feed: \"\"\n"
    "*CloseUI: *InputSlot\n"
    "*QRVRange Copies/Copies: (1;999;1;1;0):\"%d\"\n"
    "*QRVJobNote Account/Account: 32:\"%s\"\n"
    "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n"
    "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n"
    "*UIConstraints: *InputSlot *Duplex DuplexNoTumble\n";

// The same PPD in Japanese; its first line stays "*PPD-Adobe", as in every PPD.
inline std::string JapanesePpd() {
  std::string text(kSmallPpd);
  text.insert(text.find('\n') + 1, "*LanguageVersion: Japanese\n*LanguageEncoding: JIS83-RKSJ\n");
  return text;
}

inline std::u16string Wide(const std::filesystem::path& path) { return U(path.string()); }

// The settings of one PPD, acquired from a manager of the test's own and released with
// this object.
class HeldSettings {
 public:
  HeldSettings(CfgSettingsManager& manager, const std::filesystem::path& ppd,
               bool withLanguageModule = true)
      : manager_(manager), path_(Wide(ppd)) {
    const std::u16string module =
        CfgSettingsManager::ReplaceExtension(path_, kLanguageModuleExtension);
    settings_ = manager_.Acquire(path_.c_str(), withLanguageModule ? module.c_str() : nullptr,
                                 kExtensionsResourceName);
  }
  ~HeldSettings() { manager_.Release(path_.c_str()); }
  HeldSettings(const HeldSettings&) = delete;
  HeldSettings& operator=(const HeldSettings&) = delete;

  CfgSettings* operator->() const { return settings_; }
  CfgSettings* get() const { return settings_; }

 private:
  CfgSettingsManager& manager_;
  std::u16string path_;
  CfgSettings* settings_;
};

// The text of `slot` in the settings' soup, "(none)" when it names none.
inline std::string TextOf(const CfgSettings& settings, SoupSlotID slot) {
  const char16_t* text = settings.soup.GetString(slot);
  return text ? Utf8(text) : "(none)";
}

inline SoupSlotID SlotOf(CfgSettings& settings, std::u16string_view text) {
  return settings.soup.Find(std::u16string(text).c_str());
}

}  // namespace pipeline_test
