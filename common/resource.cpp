/*
 * Looks up a resource's bytes in a module, falling back to any language.
 */
#include "common/resource.h"

const uint8_t* LoadResourceData(const platform::PeImage* module, const platform::ResourceId& type,
                                const platform::ResourceId& name, uint16_t language,
                                uint32_t* size) {
  // Reset first, so every early return leaves the size at 0; an empty resource reports 0 and
  // returns null.
  if (size) *size = 0;
  if (!module) return nullptr;
  auto bytes = module->Find(type, name, language);
  if (!bytes) bytes = module->FindAnyLanguage(type, name);
  if (!bytes) return nullptr;
  if (size) *size = static_cast<uint32_t>(bytes->size());
  if (bytes->empty()) return nullptr;
  return bytes->data();
}
