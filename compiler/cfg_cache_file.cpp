// The settings cache file: reading sections back and writing all of them.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostic.h"
#include "common/little_endian.h"
#include "compiler/cfg_settings.h"
#include "model/base_soup.h"
#include "model/byte_image.h"
#include "model/feature_section.h"
#include "model/record_layout.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

void StoreLE64(uint8_t* at, uint64_t value) {
  StoreLE32(at, static_cast<uint32_t>(value));
  StoreLE32(at + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t LoadLE64(const uint8_t* at) {
  return LoadLE32(at) | (static_cast<uint64_t>(LoadLE32(at + 4)) << 32);
}

// Plug-ins may deliver less than asked; reads until `count` bytes arrived or the data ends,
// and returns how many arrived.
uint32_t ReadUpTo(PPDParser::CBaseIOPlugIn& plugIn, uint8_t* buffer, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const uint32_t got = plugIn.Read(buffer + done, count - done);
    if (got == 0 || got > count - done) break;
    done += got;
  }
  return done;
}

// A read after the header takes at most this much more, which holds a whole typical file.
constexpr uint32_t kReadStep = 64 * 1024;

// Reads the open file on until `data` holds its first `end` bytes; false when the file is
// shorter. The buffer grows at most by what was already read (or by kReadStep), so a
// header that claims a huge file costs no more memory than the file's own size.
bool ReadFileStart(PPDParser::CBaseIOPlugIn& plugIn, ByteImage& data, uint64_t end) {
  while (data.size() < end) {
    const size_t had = data.size();
    const size_t more =
        static_cast<size_t>(std::min<uint64_t>(end - had, std::max<size_t>(had, kReadStep)));
    data.resize(had + more);
    const uint32_t got = ReadUpTo(plugIn, data.data() + had, static_cast<uint32_t>(more));
    data.resize(had + got);
    if (got < more) return false;
  }
  return true;
}

// Entry `index` of the directory in the cache-file header at `header`.
CacheDirectoryEntry DirectoryEntry(const uint8_t* header, uint32_t index) {
  const uint8_t* at = header + kCacheDirectoryOffset + kCacheDirectoryEntrySize * index;
  return {LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8)};
}

// Where a section of kind `kind` stores its own total size, or 0 when it stores none.
uint32_t OwnSizeField(SectionKind kind) {
  switch (kind) {
    case SectionKind::Feature:
      return PPDParser::kBlockTotalSizeOffset;
    case SectionKind::Soup:
      return kSoupBlockTotalSizeOffset;
    default:
      return 0;
  }
}

std::string Number(uint64_t value) { return std::to_string(value); }

// What is wrong with the cache file `file` (all of it, `size` bytes, at least the header),
// its header checked as a whole; empty when nothing is. Every later read relies on this:
// each present section lies inside the file, after the header and the sections before it.
std::string CacheFileProblem(const uint8_t* file, uint64_t size) {
  if (LoadLE32(file + kCacheDirectoryOffsetField) != kCacheDirectoryOffset) {
    return "the directory offset is " + Number(LoadLE32(file + kCacheDirectoryOffsetField)) +
           ", not 42";
  }
  if (LoadLE32(file + kCacheEntryCountOffset) != kSectionCount) {
    return "the directory has " + Number(LoadLE32(file + kCacheEntryCountOffset)) +
           " entries, not 13";
  }
  const uint32_t total = LoadLE32(file + kCacheTotalSizeOffset);
  if (size > total)
    return "the file is longer than the " + Number(total) + " bytes its header gives";
  if (size < total) {
    return "the file ends after " + Number(size) + " of the " + Number(total) +
           " bytes its header gives";
  }
  uint64_t previousEnd = kCacheHeaderSize;
  std::string previous = "the header";
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    const CacheDirectoryEntry entry = DirectoryEntry(file, index);
    if (entry.section == 0 && entry.offset == 0 && entry.size == 0) continue;  // absent
    const std::string name = "section " + Number(index);
    if (entry.section != index) {
      return "the directory entry of " + name + " names section " + Number(entry.section);
    }
    if (entry.size == 0) return name + " has a directory entry but no bytes";
    const uint64_t end = uint64_t{entry.offset} + entry.size;
    if (entry.offset < previousEnd) return name + " overlaps " + previous;
    if (end > size) {
      return name + " (bytes " + Number(entry.offset) + " to " + Number(end) +
             ") lies past the end of the file (" + Number(size) + " bytes)";
    }
    if (const uint32_t field = OwnSizeField(kSectionTable[index].kind); field != 0) {
      if (entry.size < field + 4) return name + " is too short to hold its own size";
      const uint32_t own = LoadLE32(file + entry.offset + field);
      if (own != entry.size) {
        return name + " says it holds " + Number(own) + " bytes, its directory entry " +
               Number(entry.size);
      }
    }
    previousEnd = end;
    previous = name;
  }
  return {};
}

}  // namespace

std::optional<platform::FileTime> CfgSettings::PpdTime() const {
  const std::optional<platform::FileTime> time =
      platform::FileModifiedTimeExact(platform::WideToUtf8(ppdPath));
  // A time of 0 is what a failed look-up stores; it never marks a current file.
  if (!time || time->seconds == 0) return std::nullopt;
  return time;
}

bool CfgSettings::BuildHeader(int64_t ppdTime, CacheHeader& out) const {
  out.fill(0);
  uint64_t offset = kCacheHeaderSize;
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    if (!sections[index].IsPresent()) continue;
    uint8_t* entry = out.data() + kCacheDirectoryOffset + kCacheDirectoryEntrySize * index;
    if (offset > std::numeric_limits<uint32_t>::max()) return false;
    StoreLE32(entry, index);
    StoreLE32(entry + 4, static_cast<uint32_t>(offset));
    StoreLE32(entry + 8, sections[index].size);
    offset += sections[index].size;
  }
  if (offset > std::numeric_limits<uint32_t>::max()) return false;
  StoreLE32(out.data() + kCacheDirectoryOffsetField, kCacheDirectoryOffset);
  StoreLE32(out.data() + kCacheTotalSizeOffset, static_cast<uint32_t>(offset));
  StoreLE32(out.data() + kCacheEntryCountOffset, kSectionCount);
  StoreLE64(out.data() + kCachePpdTimeOffset, static_cast<uint64_t>(ppdTime));
  StoreLE32(out.data() + kCacheCodePageOffset, static_cast<uint32_t>(codePage));
  StoreLE32(out.data() + kCacheLanguageIdOffset, static_cast<uint32_t>(languageId));
  StoreLE32(out.data() + kCacheLanguageSlotOffset, static_cast<uint32_t>(languageSlot.Index()));
  return true;
}

bool CfgSettings::FileContent(const CacheHeader& out, std::vector<uint8_t>& content) const {
  // The header's total size covers the header and every present section (BuildHeader
  // checked that it fits 32 bits).
  const uint32_t total = LoadLE32(out.data() + kCacheTotalSizeOffset);
  try {
    content.reserve(total);
    content.insert(content.end(), out.begin(), out.end());
    for (const CfgSection& section : sections) {
      if (section.IsPresent()) {
        content.insert(content.end(), section.block.get(), section.block.get() + section.size);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return content.size() == total;
}

int CfgSettings::WriteCache(Diagnostics* diagnostics) {
  if (!valid) return 0;
  const std::string file = platform::WideToUtf8(cachePath);
  const auto fail = [&](const std::string& why) {
    if (diagnostics) {
      diagnostics->Error(Diagnostic::Kind::kFile,
                         file.empty() ? platform::WideToUtf8(ppdPath) : file, 0,
                         "cannot write the settings cache: " + why);
    }
    return 0;
  };
  if (cachePath.empty()) return fail("the PPD has the cache file's own name");
  bool anyPresent = false;
  for (const CfgSection& section : sections) anyPresent = anyPresent || section.IsPresent();
  if (!anyPresent) return fail("there are no compiled settings");
  const std::optional<platform::FileTime> ppdTime = PpdTime();
  if (!ppdTime) return fail("the PPD's modification time cannot be read");
  CacheHeader out;
  std::vector<uint8_t> content;
  if (!BuildHeader(ppdTime->seconds, out) || !FileContent(out, content)) {
    return fail("the settings do not fit the cache file's format");
  }
  // Left by writers killed before they were done; each can be several megabytes.
  platform::RemoveStaleTempFiles(file);
  // Written whole beside the cache file, then renamed over it: a reader sees the old file
  // or the new one, never a part. The file carries the PPD's full time, which the header's
  // whole seconds cannot hold: a PPD replaced within the same second then differs.
  std::string whyNot;
  if (!platform::ReplaceFileContent(file, content.data(), content.size(), &*ppdTime, &whyNot)) {
    return fail(whyNot);
  }
  header = out;
  return 1;
}

bool CfgSettings::CopySection(uint32_t index, const uint8_t* bytes, uint32_t size) {
  // Unlike AllocSection, no zeroing: every byte is copied over at once.
  FreeSection(index);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
  if (!block) return false;
  std::memcpy(block.get(), bytes, size);
  sections[index].block = std::move(block);
  sections[index].size = size;
  if (!IsFeatureSection(index) || FeatureSectionView::Check(sections[index].block.get(), size)) {
    return true;
  }
  FreeSection(index);
  return false;
}

int CfgSettings::ReadSection(uint32_t index, Diagnostics* diagnostics) {
  return ReadSections(&index, 1, diagnostics) == 1;
}

uint32_t CfgSettings::ReadSections(const uint32_t* list, uint32_t count, Diagnostics* diagnostics) {
  return ReadSectionsKeeping(list, count, false, diagnostics);
}

bool CfgSettings::ReadCurrentCacheFile(const platform::FileTime& ppdTime, ByteImage& image,
                                       Diagnostics* diagnostics) {
  const std::string file = platform::WideToUtf8(cachePath);
  const auto refuse = [&](const std::string& why) {
    if (diagnostics) {
      diagnostics->Warning(Diagnostic::Kind::kCache, file, 0,
                           "damaged settings cache, not used: " + why);
    }
    image.clear();
    return false;
  };
  // Looked at before the file is opened: a file renamed over it in between is then taken
  // for stale, never trusted.
  if (!cachePath.empty() && platform::FileModifiedTimeExact(file) != ppdTime) return false;
  if (!cachePlugIn->Open(PPDParser::kOpenRead)) return false;
  bool current = false;
  try {
    image.resize(kCacheHeaderSize);
    image.resize(ReadUpTo(*cachePlugIn, image.data(), kCacheHeaderSize));
    current = image.size() == kCacheHeaderSize &&
              static_cast<int64_t>(LoadLE64(image.data() + kCachePpdTimeOffset)) == ppdTime.seconds;
    // One byte past the total tells a file longer than its header says.
    if (current) {
      ReadFileStart(*cachePlugIn, image,
                    uint64_t{LoadLE32(image.data() + kCacheTotalSizeOffset)} + 1);
    }
  } catch (const std::bad_alloc&) {
    cachePlugIn->Close();
    image.clear();
    return false;
  }
  cachePlugIn->Close();
  if (image.size() < kCacheHeaderSize) {
    return refuse("the file is shorter than its " + Number(kCacheHeaderSize) + "-byte header (" +
                  Number(image.size()) + " bytes)");
  }
  if (!current) return false;  // written for another version of the PPD
  if (const std::string problem = CacheFileProblem(image.data(), image.size()); !problem.empty()) {
    return refuse(problem);
  }
  return true;
}

uint32_t CfgSettings::ReadSectionsKeeping(const uint32_t* list, uint32_t count, bool keepWholeFile,
                                          Diagnostics* diagnostics) {
  ByteImage image = std::exchange(keptCacheFile_, {});
  if (!valid || !list || count == 0) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i] >= kSectionCount) return 0;
  }
  const std::optional<platform::FileTime> ppdTime = PpdTime();
  if (!ppdTime) return 0;
  // A file kept by the previous read serves while the PPD has not changed since; it was
  // checked when it was read.
  if (image.size() == 0 || keptPpdTime_ != *ppdTime) {
    image.clear();
    if (!ReadCurrentCacheFile(*ppdTime, image, diagnostics)) return 0;
  }

  uint32_t readCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const CacheDirectoryEntry entry = DirectoryEntry(image.data(), list[i]);
    if (entry.size == 0) continue;  // absent from the file
    if (CopySection(list[i], image.data() + entry.offset, entry.size)) {
      ++readCount;
    } else if (diagnostics) {
      diagnostics->Warning(Diagnostic::Kind::kCache, platform::WideToUtf8(cachePath), 0,
                           "damaged settings cache, not used: the records of section " +
                               Number(list[i]) + " do not fit it");
    }
  }
  if (readCount == 0) return 0;
  CacheHeader read;
  std::copy_n(image.begin(), kCacheHeaderSize, read.begin());
  header = read;
  codePage = static_cast<int>(LoadLE32(read.data() + kCacheCodePageOffset));
  languageId = static_cast<int>(LoadLE32(read.data() + kCacheLanguageIdOffset));
  languageSlot = SoupSlotID(static_cast<int32_t>(LoadLE32(read.data() + kCacheLanguageSlotOffset)));
  if (keepWholeFile) {
    keptCacheFile_ = std::move(image);
    keptPpdTime_ = *ppdTime;
  }
  return readCount;
}
