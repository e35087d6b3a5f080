/*
 * Wraps the plug-in's GetEncryptionData entry point and builds two hexadecimal enciphering paths
 * on it. GetEncryptionData runs the two-call protocol: a sizing call, then one fill of a single
 * table that holds all name slots followed by all value slots, from which it decodes the last
 * matching value. Each path calls it twice per key name, first with a null buffer for the size and
 * then to fill a SecretBytes block. It then pads its input, enciphers it in place and writes the
 * result out.
 */
#include "security/oem_interface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/hex.h"
#include "common/str_convert.h"
#include "platform/module.h"
#include "security/oem_ciphers.h"
#include "security/secure_wipe.h"

namespace {

// Key tables are small; a plug-in that asks for more is refused rather than trusted.
constexpr uint64_t kMaxTableChars = uint64_t{1} << 20;

// A byte block that is cleared before it is freed, for keys and plaintext.
class SecretBytes {
 public:
  explicit SecretBytes(size_t size) : bytes_(size) {}
  // Runs on every return path, including the early returns in EncryptAlgo1 and EncryptAlgo2 after
  // a key was fetched.
  ~SecretBytes() { SecureWipe(bytes_.data(), bytes_.size()); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c; }

bool EqualsIgnoringCase(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
  }
  // Both texts must end together: "algo_1" matches "Algo_1" but not "Algo_10".
  return *a == *b;
}

// Writes `bytes` as NUL-terminated hexadecimal; the caller has checked the room.
size_t WriteHex(const uint8_t* bytes, size_t count, char16_t* out, size_t outSize) {
  // outSize - 1 keeps one unit for the NUL written next.
  const size_t digits = BytesToHex(bytes, count, out, outSize - 1);
  out[digits] = u'\0';
  return digits;
}

}  // namespace

COEMInterface::COEMInterface(const platform::SharedLibrary& module)
    : getEncryptionData_(
          reinterpret_cast<OEMGetEncryptionDataFn>(module.Symbol(OEM_ENTRY_GET_ENCRYPTION_DATA))) {}

size_t COEMInterface::GetEncryptionData(const char16_t* name, uint8_t* buffer, size_t size) const {
  if (!getEncryptionData_ || !name) return 0;
  uint32_t count = 0;
  uint32_t maxLength = 0;
  if (!getEncryptionData_(nullptr, nullptr, &count, &maxLength) || count == 0) return 0;

  // Each value slot holds the longest value plus its NUL, computed in 64 bits so that large counts
  // cannot wrap before the limit check. Example: count 3 and maxLength 64 give (65 + 129) * 3 =
  // 582 units.
  const uint64_t valueSlot = uint64_t{maxLength} + 1;
  const uint64_t tableChars = (valueSlot + OEM_NAME_SLOT_CHARS) * count;
  if (tableChars > kMaxTableChars) return 0;
  std::vector<char16_t> table(tableChars, u'\0');
  char16_t* names = table.data();
  char16_t* values = names + uint64_t{OEM_NAME_SLOT_CHARS} * count;

  uint32_t filled = count;
  uint32_t filledMax = maxLength;
  size_t result = 0;
  if (getEncryptionData_(names, values, &filled, &filledMax)) {
    // Never trust the plug-in to stay within the table or to terminate its texts.
    filled = std::min(filled, count);
    const char16_t* match = nullptr;
    for (uint32_t i = 0; i < filled; ++i) {
      char16_t* entryName = names + uint64_t{OEM_NAME_SLOT_CHARS} * i;
      char16_t* entryValue = values + valueSlot * i;
      // Forcing the last unit of each slot to NUL bounds EqualsIgnoringCase and HexToBytes to that
      // slot.
      entryName[OEM_NAME_SLOT_CHARS - 1] = u'\0';
      entryValue[valueSlot - 1] = u'\0';
      // No break: a later entry with the same name replaces an earlier match.
      if (EqualsIgnoringCase(entryName, name)) match = entryValue;
    }
    // Half the longest value, the same for every name: with maxLength 64, each key asks for a
    // 32-byte buffer even if its own value is shorter.
    const size_t needed = maxLength / 2;
    if (match && !buffer) {
      result = needed;
    } else if (match && size >= needed) {
      result = HexToBytes(match, buffer, size);
    }
  }
  SecureWipe(table.data(), table.size() * sizeof(char16_t));
  return result;
}

size_t COEMInterface::EncryptAlgo1(const char* bytes, size_t length, char16_t* out,
                                   size_t outSize) const {
  // padding is 1 to 8, never 0: length 8 adds 8 bytes of value 8, giving 16 padded bytes and 33
  // output characters.
  const size_t padding = kDesBlockBytes - length % kDesBlockBytes;
  const size_t padded = length + padding;
  if (!out) return 2 * padded + 1;
  if ((length && !bytes) || outSize < 2 * padded + 1) return 0;

  const size_t keySize = GetEncryptionData(u"Algo_1", nullptr, 0);
  if (keySize < kDesKeyBytes) return 0;
  SecretBytes key(keySize);
  if (GetEncryptionData(u"Algo_1", key.data(), key.size()) < kDesKeyBytes) return 0;

  SecretBytes data(padded);
  if (length) std::memcpy(data.data(), bytes, length);
  std::memset(data.data() + length, static_cast<int>(padding), padding);
  if (!DesEcbEncipher(key.data(), data.data(), padded)) return 0;
  return WriteHex(data.data(), padded, out, outSize);
}

size_t COEMInterface::EncryptAlgo2(const char16_t* text, char16_t* out, size_t outSize) const {
  if (!text) return 0;
  const size_t length = std::char_traits<char16_t>::length(text);
  if (!out) return 2 * length + 41;

  StrUtil<char, char16_t> narrow(platform::kCodePageThreadAnsi);
  const size_t narrowCount = narrow.Convert(text, 0, true);  // terminator included
  const size_t capacity = 2 * length + 40;
  // A conversion result of 0, or an out smaller than 2 * length + 41 units, ends the call here.
  if (narrowCount == 0 || capacity >= outSize) return 0;

  const size_t keySize = GetEncryptionData(u"Algo_2", nullptr, 0);
  const size_t ivSize = GetEncryptionData(u"Algo_2_Extra", nullptr, 0);
  if (keySize < kAes256KeyBytes || ivSize < kAesBlockBytes) return 0;
  SecretBytes material(keySize + ivSize);
  uint8_t* key = material.data();
  uint8_t* iv = material.data() + keySize;
  if (GetEncryptionData(u"Algo_2", key, keySize) < kAes256KeyBytes ||
      GetEncryptionData(u"Algo_2_Extra", iv, ivSize) < kAesBlockBytes) {
    return 0;
  }

  // narrowCount 5 gives padding 11 and 16 bytes, each pad byte holding 10; narrowCount 16 adds a
  // whole block of 16 bytes holding 15.
  const size_t padding = kAesBlockBytes - narrowCount % kAesBlockBytes;
  const size_t padded = narrowCount + padding;
  if (padded > capacity) return 0;
  SecretBytes data(padded);
  std::memcpy(data.data(), narrow.result(), narrowCount);
  std::memset(data.data() + narrowCount, static_cast<int>(padding - 1), padding);
  if (!Aes256CbcEncipher(key, iv, data.data(), padded)) return 0;
  // The 2 * padded digits plus the NUL must fit in outSize.
  if (2 * padded >= outSize) return 0;
  return WriteHex(data.data(), padded, out, outSize);
}
