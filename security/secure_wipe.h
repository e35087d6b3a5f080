// Clearing secrets (keys, plaintext copies) before their memory is reused.
#pragma once

#include <cstddef>
#include <cstdint>

// Zeroes `length` bytes through a volatile pointer, so the stores are not optimised away.
inline void SecureWipe(void* data, size_t length) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(data);
  while (length--) *bytes++ = 0;
}
