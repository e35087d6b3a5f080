#include "security/oem_ciphers.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

#include <cstring>

#include "security/secure_wipe.h"

bool DesEcbEncipher(const uint8_t* key, uint8_t* data, size_t length) {
  if (!key || (length % kDesBlockBytes) != 0 || (length && !data)) return false;
  des_ctx cipher;
  // A weak key is still a DES key; the plug-in chose it, so it is used as given.
  des_set_key(&cipher, key);
  des_encrypt(&cipher, length, data, data);
  SecureWipe(&cipher, sizeof cipher);
  return true;
}

bool Aes256CbcEncipher(const uint8_t* key, const uint8_t* iv, uint8_t* data, size_t length) {
  if (!key || !iv || (length % kAesBlockBytes) != 0 || (length && !data)) return false;
  aes256_ctx cipher;
  aes256_set_encrypt_key(&cipher, key);
  uint8_t chain[kAesBlockBytes];
  std::memcpy(chain, iv, sizeof chain);
  cbc_aes256_encrypt(&cipher, chain, length, data, data);
  SecureWipe(&cipher, sizeof cipher);
  SecureWipe(chain, sizeof chain);
  return true;
}
