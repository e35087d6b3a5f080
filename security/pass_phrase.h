// The pass phrase and parameters under which password strings are stored enciphered.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kCalgRc4 = 0x6801;      // CALG_RC4
inline constexpr uint32_t kPasswordKeyBits = 40;  // the base provider's RC4 key length

// The pass phrase of password strings: the BIDI_PASSPHRASE setting, or the built-in value
// when it is unset. Every reader and writer of stored settings must use the same one.
const std::u16string& PasswordPassPhrase();
