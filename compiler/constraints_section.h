// The constraint sections of the compiled settings (little-endian):
//   u16 0, u32 42 (offset of the block offset table), u32 total size, u32 1 (blocks),
//   28 zero bytes, u32 46 (offset of the block), then the constraint records of
//   SaveConstraints.
// The custom print size and the page size constrain the same choice under two keywords;
// each section stores the constraints of both under one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/forests_fwd.h"

class CBaseSoup;

namespace PPDParser {

inline constexpr uint32_t kConstraintSectionHeaderSize = 46;

// Writes the section of `forest` into `buffer`, with the key of property `fromProperty`
// stored as the key of property `toProperty` (both interned in `soup` when absent). Only
// nodes and children whose option `keys` defines are stored. Returns the section's size;
// writes only when `buffer` holds that many bytes, so a first call without a buffer learns
// the size. 0 when memory runs out.
uint32_t BuildConstraintSection(CBaseSoup& soup, const KeyOptionForest& keys,
                                const ConstraintForest& forest, int32_t fromProperty,
                                int32_t toProperty, uint8_t* buffer, uint32_t size);
// The same section built once, as bytes; empty when memory runs out.
std::vector<uint8_t> ConstraintSectionBytes(CBaseSoup& soup, const KeyOptionForest& keys,
                                            const ConstraintForest& forest, int32_t fromProperty,
                                            int32_t toProperty);

}  // namespace PPDParser
