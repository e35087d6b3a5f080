// One constrained option of a constraint forest: a (key slot, option slot) pair.
#pragma once

#include <cstdint>

#include "model/soup_slot_id.h"

// Final: nothing derives from it, so the lists of a forest destroy their thousands of
// children without a virtual call each.
class COptConstraints final : public SoupSlotPair {
 public:
  explicit COptConstraints(const SoupSlotPair& slots, int32_t reserved = 0)
      : SoupSlotPair(slots), reserved(reserved) {}
  COptConstraints(const COptConstraints&) = default;
  COptConstraints& operator=(const COptConstraints&) = default;
  virtual ~COptConstraints() = default;

  int32_t reserved = 0;
};
