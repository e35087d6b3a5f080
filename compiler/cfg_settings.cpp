/*
 * Builds and holds the record's sections in memory: feature sections 0 to 6 are serialized from
 * the parsed PPD's buckets, value sections 9, 7 and 8 are derived from feature sections 5, 3 and 4
 * and the default-settings cache, and section 10 is the soup. Each build sizes a section with a
 * null buffer, allocates exactly that much, then fills it. Value sections read the feature
 * sections, so they can only be built after them. The soup section holds only the strings interned
 * before it is saved, and the feature-section texts are among them.
 */
#include "compiler/cfg_settings.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "compiler/record_writer.h"
#include "model/feature_section.h"
#include "model/key_setting.h"
#include "ppd/ppd_settings.h"

namespace {

// Feature sections are built in this order; it fixes the order in which their texts enter
// the soup.
constexpr std::array<uint32_t, 7> kFeatureBuildOrder = {0, 1, 2, 5, 3, 4, 6};

// Feature section `source`, whose records give the keys, and the value section `target` their
// values are written to.
struct ValueSectionSource {
  uint32_t source;
  uint32_t target;
};
constexpr std::array<ValueSectionSource, 3> kValueSections = {{{5, 9}, {3, 7}, {4, 8}}};

}  // namespace

CfgSettings::CfgSettings(std::u16string_view ppdPath, PPDParser::CBaseFileIOPlugIn* ppdPlugIn,
                         PPDParser::CBaseFileIOPlugIn* cachePlugIn, const char16_t* extensionsName,
                         PPDParser::CBaseFileIOPlugIn* languagePlugIn,
                         std::u16string_view cachePath) {
  // Without these the record stays invalid (valid 0) with empty fields, and every later operation
  // returns 0 or does nothing.
  if (ppdPath.empty() || !cachePlugIn) return;
  this->ppdPath = ppdPath;
  this->ppdPlugIn = ppdPlugIn;
  this->cachePlugIn = cachePlugIn;
  this->extensionsName = extensionsName;
  this->languagePlugIn = languagePlugIn;
  this->cachePath = cachePath;
  valid = 1;
}

CfgSettings::~CfgSettings() = default;

// For example, slot 40000 gives -1 rather than wrapping to a negative id that names another
// string.
int16_t CfgSettings::InternForSection(CBaseSoup* soup, std::u16string_view text) {
  if (!soup || text.empty()) return -1;
  const SoupSlotID slot = soup->InternString(text);
  // Sections hold slots as signed 16-bit ids; a larger slot would alias another string.
  if (slot.IsNone() || slot.Index() > std::numeric_limits<int16_t>::max()) return -1;
  return static_cast<int16_t>(slot.Index());
}

void CfgSettings::FreeSection(uint32_t index) {
  if (!valid) return;
  if (index >= kSectionCount) {
    // Assigning an empty CfgSection releases the owned block and sets the size to 0.
    for (CfgSection& section : sections) section = CfgSection{};
    return;
  }
  sections[index] = CfgSection{};
}

int CfgSettings::AllocSection(uint32_t index, uint32_t size) {
  if (!valid || index >= kSectionCount || size == 0) return 0;
  FreeSection(index);
  // The () zero-fills the block; nothrow turns an allocation failure into a null block and a 0
  // return.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) return 0;
  sections[index].block = std::move(block);
  sections[index].size = size;
  return 1;
}

int CfgSettings::SaveSoupSection() {
  if (!valid) return 0;
  // One conversion of the strings, rather than one to size the block and one to fill it.
  const std::vector<uint8_t> block = soup.SaveBlock();
  // Freed before the checks, so an empty or unallocatable block leaves the section absent rather
  // than stale.
  FreeSection(kSoupSection);
  if (block.empty() || !AllocSection(kSoupSection, static_cast<uint32_t>(block.size()))) return 0;
  std::memcpy(sections[kSoupSection].block.get(), block.data(), block.size());
  return 1;
}

int CfgSettings::BuildFeatureSections(const PPDParser::CPPDSettings* parser) {
  if (!valid || !parser) return 0;
  for (const uint32_t index : kFeatureBuildOrder) {
    const uint32_t bucket = kSectionTable[index].bucket;
    const uint32_t size =
        PPDParser::SerializeBucket(parser, bucket, InternForSection, &soup, nullptr, 0);
    // An empty bucket skips its section, which keeps whatever it held before.
    if (size == 0) continue;
    if (!AllocSection(index, size)) return 0;
    // The stored size is what the filling pass returns, not the allocated size.
    sections[index].size = PPDParser::SerializeBucket(parser, bucket, InternForSection, &soup,
                                                      sections[index].block.get(), size);
  }
  return 1;
}

int CfgSettings::BuildValueSections() {
  if (!valid) return 0;
  // Pairs run 5 to 9, 3 to 7 and 4 to 8; each target is sized with a null buffer, allocated, then
  // filled.
  for (const auto [source, target] : kValueSections) {
    const uint32_t size = WriteValues(source, cache, nullptr, 0);
    if (size == 0) continue;
    if (!AllocSection(target, size)) return 0;
    sections[target].size = WriteValues(source, cache, sections[target].block.get(), size);
  }
  return 1;
}

uint32_t CfgSettings::WriteValues(uint32_t source, const KVCache& values, uint8_t* buffer,
                                  uint32_t size) {
  if (!valid || !IsFeatureSection(source) || !sections[source].IsPresent()) return 0;
  const auto view = FeatureSectionView::Check(sections[source].block.get(), sections[source].size);
  if (!view) return 0;
  // String-soup settings write their strings as a soup block; this one is thrown away.
  CStrSoupTmplt<LessSensitive> scratch;
  CBaseSoup* writerSoup = view->HasStringSoupRecords() ? &scratch : nullptr;
  // Only when filling: every cached setting, in this section or not, is first sized against
  // writerSoup.
  if (buffer) {
    for (const auto& [key, proxy] : values) {
      if (proxy.setting) proxy.setting->GetBinary(writerSoup, nullptr, 0);
    }
  }
  uint64_t total = 0;
  uint32_t written = 0;
  // Records are visited in section order; a key the cache lacks adds nothing.
  for (uint32_t index = 0; index < view->RecordCount(); ++index) {
    const CKeySetting* setting = values.Get(view->RecordKey(index));
    if (!setting) continue;
    if (buffer) {
      const uint32_t room = size - written;
      // `room` caps each write so `written` never passes `size`, while `total` still adds each
      // setting's full size: with size 10 and two 6-byte settings, 12 is returned.
      written += std::min(room, setting->GetBinary(writerSoup, buffer + written, room));
    }
    total += setting->GetBinary(writerSoup, nullptr, 0);
  }
  // A total beyond 32 bits returns 0, the same as an absent section.
  return total > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(total);
}
