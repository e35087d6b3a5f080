// The block ciphers of the OEM enciphering paths: DES in electronic code book mode (key
// material "Algo_1") and AES-256 in cipher block chaining mode ("Algo_2").
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kDesKeyBytes = 8;
inline constexpr size_t kDesBlockBytes = 8;
inline constexpr size_t kAes256KeyBytes = 32;
inline constexpr size_t kAesBlockBytes = 16;

// Enciphers each 8-byte block of `data` on its own, in place, under the first 8 bytes of
// `key` (parity bits ignored). False, with `data` untouched, when `length` is no multiple
// of 8.
bool DesEcbEncipher(const uint8_t* key, uint8_t* data, size_t length);

// Enciphers `data` in place with AES-256-CBC under a 32-byte key and a 16-byte
// initialisation vector. False, with `data` untouched, when `length` is no multiple of 16.
bool Aes256CbcEncipher(const uint8_t* key, const uint8_t* iv, uint8_t* data, size_t length);
