// The byte form of a constraint forest (little-endian, slots as signed 32-bit):
//   u16 tag 11, u32 record count, then one record per key that has children, in key order:
//   i16 n, key slot, option slot, then n (key slot, option slot) children in list order.
#pragma once

#include <cstdint>
#include <span>

#include "model/forests_fwd.h"
#include "model/soup_slot_id.h"

// Writes the records of `forest` into `buffer` and returns the size of the whole form,
// counting every record whether written or not; a record is written only when it fits
// completely. Without a buffer nothing is written. Without a forest: 0. A key with more
// children than a record can count is written as several records of the same key.
uint32_t SaveConstraints(const ConstraintForest* forest, uint8_t* buffer, uint32_t size);

// One key of a constraint forest with its children, held outside a forest.
struct ConstraintList {
  SoupSlotPair node;
  std::span<const SoupSlotPair> children;
};

// SaveConstraints of the forest that holds `lists`, which come in ascending node order,
// each node once: the same bytes, without building the forest.
uint32_t SaveConstraintLists(std::span<const ConstraintList> lists, uint8_t* buffer, uint32_t size);
