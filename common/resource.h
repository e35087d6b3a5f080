// The bytes of a resource in a module loaded as data (a language module).
#pragma once

#include <cstdint>

#include "platform/pe_resources.h"

// Finds the resource by type, name and language, else by type and name in any language.
// Returns its bytes, valid while the module is open and never freed by the caller, and
// stores its size in bytes in `size` (when given). Null for a null module, a missing
// resource or an empty one.
const uint8_t* LoadResourceData(const platform::PeImage* module, const platform::ResourceId& type,
                                const platform::ResourceId& name, uint16_t language,
                                uint32_t* size);
