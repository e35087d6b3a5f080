/*
 * Enciphers note values through the OEM interface held for the call, in two calls each. A first
 * call without a buffer gives the needed length, and a second call writes the hexadecimal digits.
 */
#include "features/note_cipher.h"

#include "security/oem_manager.h"

std::u16string NoteCipherAlgo1(std::string_view bytes) {
  const OEMInterfaceHold hold;
  const COEMInterface* oem = hold.get();
  if (!oem) return {};
  const size_t needed = oem->EncryptAlgo1(bytes.data(), bytes.size(), nullptr, 0);
  if (needed == 0) return {};
  std::u16string hex(needed, u'\0');
  const size_t digits = oem->EncryptAlgo1(bytes.data(), bytes.size(), hex.data(), hex.size());
  // A count at or past the queried length gives an empty result; a shorter count trims the string
  // to the digits written.
  hex.resize(digits < needed ? digits : 0);
  return hex;
}

std::u16string NoteCipherAlgo2(const std::u16string& text) {
  const OEMInterfaceHold hold;
  const COEMInterface* oem = hold.get();
  if (!oem) return {};
  const size_t needed = oem->EncryptAlgo2(text.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::u16string hex(needed, u'\0');
  const size_t digits = oem->EncryptAlgo2(text.c_str(), hex.data(), hex.size());
  hex.resize(digits < needed ? digits : 0);
  return hex;
}
