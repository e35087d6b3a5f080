// One queued request of a connection: the operation bits asked for and the event that a
// worker pass signals once it has covered them.
#pragma once

#include <cstdint>

#include "platform/event.h"

// Operation bits.
inline constexpr uint32_t BiDiOpConnect = 1;
inline constexpr uint32_t BiDiOpConfiguration = 2;
inline constexpr uint32_t BiDiOpEmailNotify = 4;
inline constexpr uint32_t BiDiOpMultipleDefaults = 8;
inline constexpr uint32_t BiDiOpVpList1 = 16;
inline constexpr uint32_t BiDiOpVpList2 = 32;

class CBiDiOperation {
 public:
  explicit CBiDiOperation(uint32_t mask) : mask_(mask) {}
  virtual ~CBiDiOperation() = default;
  CBiDiOperation(const CBiDiOperation&) = delete;
  CBiDiOperation& operator=(const CBiDiOperation&) = delete;

  uint32_t mask() const { return mask_; }
  platform::Event& done() { return done_; }

 private:
  const uint32_t mask_;
  platform::Event done_{true};
};
