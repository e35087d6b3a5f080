// Locale information: the default ANSI code page of a Windows language identifier.
#pragma once

#include <cstdint>

namespace platform {

// The ANSI code page of `languageId` (e.g. 0x409 -> 1252, 0x411 -> 932). An unknown
// sublanguage falls back to sublanguage 1 of the same primary language; an unknown primary
// language gives 0.
uint32_t DefaultAnsiCodePage(uint16_t languageId);

}  // namespace platform
