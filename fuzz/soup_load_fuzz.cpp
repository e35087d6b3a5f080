// Load of arbitrary bytes as a soup block: never reads past the block, and whatever it
// accepts saves and loads back to the same strings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/str_soup.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

std::vector<std::u16string> Strings(const CBaseSoup& soup) {
  std::vector<std::u16string> strings;
  for (uint32_t i = 0; i < soup.GetCount(); ++i) {
    const char16_t* text = soup.GetString(SoupSlotID(static_cast<int32_t>(i)));
    if (!text) __builtin_trap();
    strings.emplace_back(text);
  }
  return strings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exactly sized copy, so that any read past the block is caught.
  auto block = std::make_unique<uint8_t[]>(size);
  if (size) std::memcpy(block.get(), data, size);

  Soup soup;
  soup.Intern(u"before");
  if (!soup.Load(block.get(), static_cast<uint32_t>(size))) {
    if (soup.GetCount() != 1) __builtin_trap();
    return 0;
  }

  std::vector<uint8_t> saved(soup.Save(nullptr, 0));
  if (soup.Save(saved.data(), static_cast<uint32_t>(saved.size())) != saved.size()) {
    __builtin_trap();
  }
  Soup reloaded;
  if (!reloaded.Load(saved.data(), static_cast<uint32_t>(saved.size()))) __builtin_trap();
  if (Strings(reloaded) != Strings(soup)) __builtin_trap();
  return 0;
}
