// Small helpers shared by the PPD tests: scratch files and parsing snippets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "ppd/ppd_settings.h"
#include "tests/ppd/memory_plugin.h"

namespace ppd_test {

inline std::u16string U(std::string_view utf8) { return platform::Utf8ToWide(utf8); }
inline std::string Utf8(std::u16string_view text) { return platform::WideToUtf8(text); }

// A fresh directory for one test, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    // Other test processes, of this build or another, use the same temporary directory.
    static const std::string process = std::to_string(std::random_device()());
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "test";
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
    path_ = std::filesystem::path(testing::TempDir()) /
            ("ppd_" + name + "_" + process + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes `bytes` exactly as given; returns the file's path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// "FILE:LINE: message" of each finding, one a line: what a test expects to read.
inline std::string Findings(const Diagnostics& diagnostics) {
  std::string text;
  for (const Diagnostic& d : diagnostics.all()) text += d.Format() + "\n";
  return text;
}

// Parses `text` as a whole PPD source held in memory, named "test.ppd".
inline std::unique_ptr<PPDParser::CPPDSettings> ParseText(std::string text, int* result = nullptr,
                                                          Diagnostics* diagnostics = nullptr) {
  auto sources = std::make_shared<MemoryPlugIn::Sources>();
  (*sources)[u"test.ppd"] = std::move(text);
  const MemoryPlugIn plugIn(sources);
  auto settings = std::make_unique<PPDParser::CPPDSettings>(&plugIn, diagnostics);
  const int loaded = settings->LoadSource(u"test.ppd");
  if (result) *result = loaded;
  return settings;
}

// Parses and groups `text`.
inline std::unique_ptr<PPDParser::CPPDSettings> GroupText(std::string text,
                                                          Diagnostics* diagnostics = nullptr) {
  auto settings = ParseText(std::move(text), nullptr, diagnostics);
  EXPECT_EQ(settings->Group(), 1);
  return settings;
}

}  // namespace ppd_test
