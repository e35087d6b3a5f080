// Arbitrary bytes as a PPD through the whole compile: parse, feature sections, default
// settings, constraint normalisation and sections, soup. Everything is served from memory
// and no cache file is written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/cfg_settings.h"
#include "model/feature_section.h"
#include "model/section_layout.h"
#include "tests/ppd/memory_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  (*sources)[u"fuzz.ppd"] = std::string(reinterpret_cast<const char*>(data), size);
  ppd_test::MemoryPlugIn ppd(sources, u"fuzz.ppd");
  ppd_test::MemoryPlugIn cache(sources, u"absent.PBJ");

  CfgSettings settings(u"fuzz.ppd", &ppd, &cache, nullptr, nullptr, u"");
  if (!settings.Compile()) return 0;
  // A compile that succeeds leaves every section sound and every stored slot in the soup.
  // (The value sections 7 to 9 exist only for keys that have values.)
  for (uint32_t section = 0; section < kSectionCount; ++section) {
    const CfgSection& built = settings.sections[section];
    const bool required = IsFeatureSection(section) || section >= kSoupSection;
    if (required && !built.IsPresent()) __builtin_trap();
    if (IsFeatureSection(section) && !FeatureSectionView::Check(built.block.get(), built.size)) {
      __builtin_trap();
    }
  }
  CStrSoupTmplt<LessSensitive> reloaded;
  if (!reloaded.Load(settings.sections[kSoupSection].block.get(),
                     settings.sections[kSoupSection].size) ||
      reloaded.GetCount() != settings.soup.GetCount()) {
    __builtin_trap();
  }
  return 0;
}
