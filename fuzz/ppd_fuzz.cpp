// Arbitrary bytes through the PPD parser and grouping: the input is the PPD, and again the
// extensions PPD and a file it may include, all served from memory so that no "*Include"
// reaches the file system.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ppd/ppd_settings.h"
#include "tests/ppd/memory_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (*sources)[u"fuzz.ppd"] = bytes;
  (*sources)[u"inc.ppd"] = bytes;
  const ppd_test::MemoryPlugIn plugIn(sources);

  PPDParser::CPPDSettings settings(&plugIn);
  settings.LoadSource(u"fuzz.ppd");
  settings.LoadSource(u"inc.ppd", &plugIn);
  if (settings.Group() != 1) __builtin_trap();

  // Walk everything grouping refers to, so that a dangling reference shows.
  size_t total = 0;
  for (const auto& bucket : settings.buckets) {
    for (const auto& entry : bucket) {
      total += entry->name.size() + entry->translation.size();
      for (const auto* s : entry->options) total += s->option.size() + s->value.size();
      for (const auto* s : entry->valued) total += s->value.size();
      for (const auto* s : entry->params) total += s->value.size();
      if (entry->defaultStatement) total += entry->defaultStatement->value.size();
      if (entry->queryStatement) total += entry->queryStatement->value.size();
      if (entry->noneOption) total += entry->noneOption->option.size();
    }
  }
  if (settings.uiConstraints) total += settings.uiConstraints->valued.size();
  if (settings.nonUIConstraints) total += settings.nonUIConstraints->valued.size();
  return total == SIZE_MAX ? 1 : 0;
}
