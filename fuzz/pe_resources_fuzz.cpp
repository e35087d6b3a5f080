// Damaged language modules: the resource reader must answer "no resource" or a span inside
// the image, never read outside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pe_resources.h"

namespace {

void Touch(const std::optional<std::span<const uint8_t>>& found) {
  if (!found) return;
  volatile uint8_t sum = 0;
  for (uint8_t b : *found) sum = static_cast<uint8_t>(sum + b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = platform::PeImage::FromBytes(std::vector<uint8_t>(data, data + size));
  if (!image) return 0;
  const std::u16string ppd = u"PPD";
  const std::u16string extensions = u"IDR_PPDEXTENSIONS";
  Touch(image->Find(ppd, extensions, 0x409));
  Touch(image->Find(u"ppd", u"idr_ppdextensions", 0x411));
  Touch(image->FindAnyLanguage(ppd, extensions));
  Touch(image->Find(ppd, uint16_t{42}, 0x409));
  Touch(image->FindAnyLanguage(uint16_t{10}, u"#101"));
  return 0;
}
