// One printer driver's compiled settings: the live objects (string soup, default settings,
// key forest), the thirteen sections they are built from and stored as, and what is needed
// to rebuild them (the PPD path, the plug-ins reading the PPD, its language module and the
// cache file, and the PPD's language).
//
// Every operation fails (0, or does nothing) when the record is not `valid`. A record is
// used by one thread at a time, the one that holds its settings lock; it has no lock of
// its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "model/byte_image.h"
#include "model/forests.h"
#include "model/kv_cache.h"
#include "model/section_layout.h"
#include "model/soup_slot_id.h"
#include "model/str_soup.h"
#include "platform/file.h"
#include "ppd/io_plugin.h"

class Diagnostics;

namespace PPDParser {
class CPPDSettings;
}

// One section slot: an owned byte block and its size. Present when the block exists.
struct CfgSection {
  std::unique_ptr<uint8_t[]> block;
  uint32_t size = 0;

  bool IsPresent() const { return block != nullptr; }
};

class CfgSettings {
 public:
  // The plug-ins and `extensionsName` stay with the caller and must outlive the record.
  // The record is valid when it has a PPD path and a cache plug-in. `cachePath` names the
  // file `cachePlugIn` is on: the cache is written beside it and renamed over it, so that
  // no reader meets a half-written file.
  CfgSettings(std::u16string_view ppdPath, PPDParser::CBaseFileIOPlugIn* ppdPlugIn,
              PPDParser::CBaseFileIOPlugIn* cachePlugIn, const char16_t* extensionsName,
              PPDParser::CBaseFileIOPlugIn* languagePlugIn, std::u16string_view cachePath);
  virtual ~CfgSettings();
  CfgSettings(const CfgSettings&) = delete;
  CfgSettings& operator=(const CfgSettings&) = delete;

  // The slot of `text` in `soup` as stored in sections: -1 without a soup, for an empty
  // text or a failure, and for a slot above 32767, which a signed 16-bit id cannot hold.
  static int16_t InternForSection(CBaseSoup* soup, std::u16string_view text);

  // Frees section `index`; an index above 12 frees all thirteen.
  void FreeSection(uint32_t index);
  // 1 when section `index` (0 to 12) has a new zeroed block of `size` (not 0) bytes; the
  // old block is freed first.
  int AllocSection(uint32_t index, uint32_t size);
  // 1 when section `index` was read from a current and sound cache file, and (for a
  // feature section) its content is sound. The file is current when its header holds the
  // PPD's modification time in seconds and the file itself carries the PPD's full
  // modification time, which WriteCache gives it (without a `cachePath` only the seconds
  // are compared). It is sound when its header, checked as a whole, fits the file.
  // `diagnostics` (may be null) hears why a damaged file was refused; a missing or stale
  // one is no fault and says nothing.
  int ReadSection(uint32_t index, Diagnostics* diagnostics = nullptr);
  // ReadSection of each listed section through one reading of the cache file; returns how
  // many were read. A list naming a section above 12 reads none.
  uint32_t ReadSections(const uint32_t* list, uint32_t count, Diagnostics* diagnostics = nullptr);
  // 1 when the header and every present section were written to the cache file, which then
  // carries the PPD's full modification time. Nothing is written when no section is
  // present or the PPD's time cannot be read. Temporary files that writers killed before
  // they finished left beside the cache file are removed. `diagnostics` (may be null)
  // hears why the file could not be written.
  int WriteCache(Diagnostics* diagnostics = nullptr);
  // Section 10 becomes the soup block of `soup`.
  int SaveSoupSection();
  // Sections 0 to 6 from the buckets of a parsed and grouped PPD.
  int BuildFeatureSections(const PPDParser::CPPDSettings* parser);
  // Sections 9, 7 and 8: the default values of the keys of sections 5, 3 and 4.
  int BuildValueSections();
  // The value section of feature section `source`: for each of its records, in order, the
  // binary value of the setting `cache` holds for the record's key. Returns the size; with
  // a buffer writes at most `size` bytes. 0 for a section that is absent, not a feature
  // section or not sound.
  uint32_t WriteValues(uint32_t source, const KVCache& cache, uint8_t* buffer, uint32_t size);

  // Rebuilds all thirteen sections from the PPD and the extensions PPD of its language
  // module, and with them the soup, the default settings, the key forest and the language
  // values. 1 on success; on failure the sections stay as far as they were built. Why it
  // failed, and what it found questionable on the way, goes to `diagnostics`.
  int Compile(Diagnostics* diagnostics = nullptr);
  // Walks the records of feature section `section` (0 to 6): each record's setting goes
  // into `cache` and its key with its options into `keys` (either may be null). 1 when the
  // section is present and sound.
  int LoadSection(uint32_t section, KVCache* cache, KeyOptionForest* keys);
  // Empties the own `cache` and `keys` and loads the listed sections into them: 1 when the
  // list is not empty and every listed section loaded.
  int LoadSections(const uint32_t* list, uint32_t count);
  // The soup, from section 10 of a current cache file or else from a compile (which
  // rewrites the cache file); null when neither works. `diagnostics` (may be null) hears
  // of a damaged cache file, a PPD that does not compile and a cache file not written.
  CBaseSoup* GetSoup(Diagnostics* diagnostics = nullptr);
  // The default settings, built from sections 0 to 6 of a current cache file or else from
  // a compile; null when neither works. The key forest is built with them.
  KVCache* GetCache(Diagnostics* diagnostics = nullptr);

  CacheHeader header{};  // the cache-file header last read or written
  CStrSoupTmplt<LessSensitive> soup;
  KVCache cache;  // one default setting per key
  KeyOptionForest keys;
  int valid = 0;
  std::array<CfgSection, kSectionCount> sections;
  std::u16string ppdPath;
  PPDParser::CBaseFileIOPlugIn* ppdPlugIn = nullptr;
  const char16_t* extensionsName = nullptr;
  PPDParser::CBaseFileIOPlugIn* languagePlugIn = nullptr;
  PPDParser::CBaseFileIOPlugIn* cachePlugIn = nullptr;
  std::u16string cachePath;
  int codePage = 3;
  int languageId = 0;
  SoupSlotID languageSlot;

 private:
  ByteImage keptCacheFile_;         // see ReadSectionsKeeping
  platform::FileTime keptPpdTime_;  // the PPD's time when keptCacheFile_ was read

  // The PPD's modification time, or nullopt when it cannot be read.
  std::optional<platform::FileTime> PpdTime() const;
  // The header of a cache file holding the present sections; false when they cannot fit
  // 32-bit sizes.
  bool BuildHeader(int64_t ppdTime, CacheHeader& out) const;
  // Appends the file `out` heads, the header and the present sections, to `content`;
  // false when memory runs out.
  bool FileContent(const CacheHeader& out, std::vector<uint8_t>& content) const;
  // ReadSections that, with `keepWholeFile`, keeps the file's bytes for the next
  // ReadSections only. GetSoup keeps them, as GetCache usually follows and then needs no
  // read of its own.
  uint32_t ReadSectionsKeeping(const uint32_t* list, uint32_t count, bool keepWholeFile,
                               Diagnostics* diagnostics);
  // Reads the whole cache file into `image` when it is current for the PPD time `ppdTime`
  // and sound; false otherwise, saying why a damaged file was refused.
  bool ReadCurrentCacheFile(const platform::FileTime& ppdTime, ByteImage& image,
                            Diagnostics* diagnostics);
  // Section `index` becomes a copy of `size` bytes at `bytes` when they are sound.
  bool CopySection(uint32_t index, const uint8_t* bytes, uint32_t size);
};
