// The index of a string in a string soup. Every keyword, option name and text value of the
// settings engine is carried as one of these; comparisons are integer comparisons.
#pragma once

#include <compare>
#include <cstdint>
#include <utility>

class SoupSlotID {
 public:
  // Names no string.
  constexpr SoupSlotID() = default;
  constexpr explicit SoupSlotID(int32_t index) : index_(index) {}

  constexpr int32_t Index() const { return index_; }
  // Negative indexes name no string.
  constexpr bool IsNone() const { return index_ < 0; }

  friend constexpr bool operator==(SoupSlotID, SoupSlotID) = default;
  friend constexpr auto operator<=>(SoupSlotID, SoupSlotID) = default;

 private:
  int32_t index_ = -1;
};

// A key slot and an option slot; ordered by key slot, then option slot.
using SoupSlotPair = std::pair<SoupSlotID, SoupSlotID>;
