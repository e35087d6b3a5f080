// An OEM plug-in for the tests: it supplies known key material, and on request misbehaves
// the ways a faulty plug-in could.
#include "tests/security/test_oem_plugin.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "security/oem_plugin_abi.h"

namespace {

struct Entry {
  std::u16string_view name;
  std::u16string_view value;
};

// "Algo_1" twice: the later entry, in other letter case and lower-case digits, must win.
// "Algo_2" and "Algo_2_Extra" are the key and vector of NIST SP 800-38A F.2.5.
constexpr Entry kEntries[] = {
    {u"algo_1", u"0000000000000000"},
    {u"Algo_2", u"603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4"},
    {u"Algo_2_Extra", u"000102030405060708090A0B0C0D0E0F"},
    {u"ALGO_1", u"133457799bbcdff1"},
};
constexpr uint32_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
constexpr uint32_t kMaxValueLength = 64;

int mode = kTestPluginNormal;

void Put(char16_t* slot, std::u16string_view text) {
  std::copy(text.begin(), text.end(), slot);
  slot[text.size()] = u'\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void TestOemPluginSetMode(int newMode) { mode = newMode; }

__attribute__((visibility("default"))) int32_t GetEncryptionData(char16_t* names, char16_t* values,
                                                                 uint32_t* count,
                                                                 uint32_t* maxValueLength) {
  switch (mode) {
    case kTestPluginFailing:
      return 0;
    case kTestPluginEmpty:
      *count = 0;
      *maxValueLength = 0;
      return 1;
    case kTestPluginHuge:
      *count = 0xFFFFFFFFu;
      *maxValueLength = 0xFFFFFFFFu;
      return 1;
    default:
      break;
  }
  if (!names || !values) {
    *count = kEntryCount;
    *maxValueLength = kMaxValueLength;
    return 1;
  }
  if (*count < kEntryCount || *maxValueLength < kMaxValueLength) return 0;
  const uint32_t slot = *maxValueLength + 1;
  for (uint32_t i = 0; i < kEntryCount; ++i) {
    Put(names + i * OEM_NAME_SLOT_CHARS, kEntries[i].name);
    if (mode == kTestPluginUnterminated && kEntries[i].name == u"ALGO_1") {
      // Digits up to the very end of the slot, with no room left for a terminator.
      std::fill_n(values + i * slot, slot, u'1');
    } else {
      Put(values + i * slot, kEntries[i].value);
    }
  }
  // A faulty plug-in may claim more entries than it was given room for.
  if (mode == kTestPluginUnterminated) *count += 5;
  return 1;
}

}  // extern "C"
