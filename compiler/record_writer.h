// Compiles the feature entries of one bucket into a block of packed records (layout in
// model/record_layout.h). Records hold no text: every text is interned in the settings soup
// through the caller's interning function and stored as its 16-bit string id.
#pragma once

#include <cstdint>
#include <string_view>

#include "ppd/entry.h"
#include "ppd/ppd_settings.h"

class CBaseSoup;

namespace PPDParser {

// The slot of `text` in `soup` as a 16-bit id; -1 (0xFFFF) for an empty text or a failure.
using InternForSectionFn = int16_t (*)(CBaseSoup* soup, std::u16string_view text);

// The most bytes the record of `entry` can take; 0 for kinds that have no record.
uint64_t RecordSizeBound(const CPPDEntry& entry);

// Writes the record of `entry` with the writer of its kind and returns its size. 0 means no
// record: kind 6 and unknown kinds, a range, note or string-soup value that does not parse,
// an option feature too large for the 16-bit record size, or `size` below
// RecordSizeBound(entry) (nothing is written then).
uint32_t WriteRecord(const CPPDEntry& entry, InternForSectionFn intern, CBaseSoup* soup,
                     uint8_t* out, uint32_t size);

// The block of bucket `bucketIndex` of `settings`. Without `out`: the size the block can
// need at most. With `out`: writes the block and returns its total size; a buffer below the
// size of header and offset table gets nothing and the answer is that size, and a buffer
// below the block's maximum gets nothing and the answer is the maximum. 0 for a missing
// settings, interning function or soup, a bucket index of 8 or more, or a block that could
// not fit 32-bit sizes.
uint32_t SerializeBucket(const CPPDSettings* settings, uint32_t bucketIndex,
                         InternForSectionFn intern, CBaseSoup* soup, uint8_t* out, uint32_t size);

}  // namespace PPDParser
