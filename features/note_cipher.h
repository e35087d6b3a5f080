// The enciphered values of note features whose keys carry "Encrypt" or "AESEncrypt", with
// key material from the OEM plug-in. Without a plug-in, or without its key material, the
// result is empty and the feature emits nothing.
#pragma once

#include <string>
#include <string_view>

// "Encrypt": the bytes padded to a multiple of 8, DES-ECB under "Algo_1", as upper-case
// hexadecimal.
std::u16string NoteCipherAlgo1(std::string_view bytes);

// "AESEncrypt": the text in the thread's ANSI code page, AES-256-CBC under "Algo_2" and
// "Algo_2_Extra", as upper-case hexadecimal.
std::u16string NoteCipherAlgo2(const std::u16string& text);
