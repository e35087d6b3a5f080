// An OEM plug-in's entry points, and the enciphering paths built on its key material.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "security/oem_plugin_abi.h"

namespace platform {
class SharedLibrary;
}

class COEMInterface {
 public:
  // Looks GetEncryptionData up in `module`, which must outlive the interface. The other
  // entry points of the contract are never called, so they are not looked up.
  explicit COEMInterface(const platform::SharedLibrary& module);
  virtual ~COEMInterface() = default;
  COEMInterface(const COEMInterface&) = delete;
  COEMInterface& operator=(const COEMInterface&) = delete;

  // The key material named `name` (compared case-insensitively, last entry wins), decoded
  // from its hexadecimal text. With a null buffer: the size to provide, which is half the
  // plug-in's longest value. Otherwise the number of bytes written, or 0 when the buffer
  // is smaller than that size. 0 without a match or when the plug-in fails.
  size_t GetEncryptionData(const char16_t* name, uint8_t* buffer, size_t size) const;

  // The "Encrypt" path: `bytes` padded to the next multiple of 8 (1 to 8 bytes, each
  // holding their count), enciphered with DES-ECB under "Algo_1" and written to `out` as
  // NUL-terminated upper-case hexadecimal. With a null `out`: the size to provide in
  // characters, 2 * padded length + 1. Otherwise the number of digits, or 0 on failure.
  size_t EncryptAlgo1(const char* bytes, size_t length, char16_t* out, size_t outSize) const;

  // The "AESEncrypt" path: `text` in the thread's ANSI code page (UTF-8 when it holds
  // U+FEFF) with its NUL, padded with P bytes of value P - 1 to a multiple of 16, enciphered
  // with AES-256-CBC under "Algo_2" and the vector "Algo_2_Extra", written to `out` as
  // NUL-terminated upper-case hexadecimal. With a null `out`: the size to provide in
  // characters, 2 * length + 41. Otherwise the number of digits, or 0 on failure.
  size_t EncryptAlgo2(const char16_t* text, char16_t* out, size_t outSize) const;

 private:
  OEMGetEncryptionDataFn getEncryptionData_;
};
