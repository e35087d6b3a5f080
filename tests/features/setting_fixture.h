// A soup, a key forest and a feature context for the tests of the settings, with helpers
// that make settings from records, give keys their flags, and read texts and feature code.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "features/feature_context.h"
#include "features/key_range_setting.h"
#include "model/forests.h"
#include "model/str_soup.h"
#include "tests/features/record_builder.h"
#include "tests/model/test_support.h"

// The 8 little-endian bytes of a double, as the binary form of a range holds it.
inline std::vector<uint8_t> DoubleBytes(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return bytes;
}

class SettingFixture : public testing::Test {
 protected:
  SettingFixture() {
    context.soup = &soup;
    context.forest = &forest;
    context.codePage = 1252;
  }

  std::unique_ptr<CKeyRangeSetting> MakeRange(const char16_t* keyword, SoupSlotID templ,
                                              double minimum, double maximum, double value) {
    const std::vector<uint8_t> record =
        RangeRecord(soup.Intern(keyword), templ, minimum, maximum, value);
    auto range = CKeyRangeSetting::Create(&soup, record.data());
    EXPECT_NE(range, nullptr);
    return range;
  }

  template <typename Setting>
  std::unique_ptr<Setting> Make(const std::vector<uint8_t>& record) {
    auto setting = Setting::Create(&soup, record.data());
    EXPECT_NE(setting, nullptr);
    return setting;
  }

  // Gives `keyword` the parameter string `flags`, under "*PPXFlags" or as its own.
  void SetFlags(const char16_t* keyword, const char16_t* flags, bool underPPXFlags) {
    const SoupSlotID key = soup.Intern(keyword);
    const SoupSlotID params = soup.Intern(flags);
    if (underPPXFlags) {
      const SoupSlotID list = soup.Intern(u"*PPXFlags");
      const FakeSetting listed(list, key);
      forest.AddChild(list, COptData(&listed, kNoSlot, kNoSlot, params));
    } else {
      forest.SetData(key, CKeyData(key, key, params));
    }
  }

  std::u16string Text(const CKeySetting& setting) {
    std::u16string text(setting.GetText(&soup, nullptr, 0), u'#');
    EXPECT_EQ(setting.GetText(&soup, text.data(), static_cast<uint32_t>(text.size())), text.size());
    return text;
  }
  // The value part of the text pair.
  std::u16string Value(const CKeySetting& setting) {
    const std::u16string text = Text(setting);
    return std::u16string(text.c_str() + std::char_traits<char16_t>::length(text.c_str()) + 1);
  }

  std::string CodeA(const CKeyBaseSetting& setting) {
    const uint32_t size = setting.GetFeatureCodeA(&context, nullptr, 0);
    if (size == 0) return "";
    std::string code(size, '#');
    if (setting.GetFeatureCodeA(&context, code.data(), size) == 0) return "<failed>";
    return std::string(code.c_str());
  }
  std::u16string CodeW(const CKeyBaseSetting& setting) {
    const uint32_t size = setting.GetFeatureCodeW(&context, nullptr, 0);
    if (size == 0) return u"";
    std::u16string code(size, u'#');
    if (setting.GetFeatureCodeW(&context, code.data(), size) == 0) return u"<failed>";
    return std::u16string(code.c_str());
  }

  static std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
  }
  static std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
  }

  CStrSoupTmplt<LessSensitive> soup;
  KeyOptionForest forest;
  FeatureContext context;
};
