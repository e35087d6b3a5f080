// The settings cache file: reading sections back and writing all of them.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "settings/byte_image.h"
#include "settings/cfg_settings.h"
#include "settings/feature_section.h"
#include "settings/little_endian.h"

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
// directory that claims a huge section costs no more memory than the file's own size.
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

}  // namespace

std::optional<int64_t> CfgSettings::PpdTime() const {
  const std::optional<int64_t> time = platform::FileModifiedTime(platform::WideToUtf8(ppdPath));
  // A time of 0 is what a failed look-up stores; it never marks a current file.
  if (!time || *time == 0) return std::nullopt;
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

int CfgSettings::WriteCache() {
  if (!valid || cachePath.empty()) return 0;
  bool anyPresent = false;
  for (const CfgSection& section : sections) anyPresent = anyPresent || section.IsPresent();
  const std::optional<int64_t> ppdTime = PpdTime();
  CacheHeader out;
  std::vector<uint8_t> content;
  if (!anyPresent || !ppdTime || !BuildHeader(*ppdTime, out) || !FileContent(out, content)) {
    return 0;
  }
  // Written whole beside the cache file, then renamed over it: a reader sees the old file
  // or the new one, never a part.
  if (!platform::ReplaceFileContent(platform::WideToUtf8(cachePath), content.data(),
                                    content.size())) {
    return 0;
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

int CfgSettings::ReadSection(uint32_t index) { return ReadSections(&index, 1) == 1; }

uint32_t CfgSettings::ReadSections(const uint32_t* list, uint32_t count) {
  return ReadSectionsKeeping(list, count, false);
}

uint32_t CfgSettings::ReadSectionsKeeping(const uint32_t* list, uint32_t count,
                                          bool keepWholeFile) {
  ByteImage image = std::exchange(keptCacheFile_, {});
  if (!valid || !list || count == 0) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i] >= kSectionCount) return 0;
  }
  const std::optional<int64_t> ppdTime = PpdTime();
  const auto isCurrent = [&ppdTime](const ByteImage& data) {
    return data.size() >= kCacheHeaderSize && ppdTime &&
           static_cast<int64_t>(LoadLE64(data.data() + kCachePpdTimeOffset)) == *ppdTime;
  };
  // The furthest end of a listed section, by the directory of the header in `data`.
  const auto furthestEnd = [list, count](const ByteImage& data) {
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const CacheDirectoryEntry entry = DirectoryEntry(data.data(), list[i]);
      if (entry.size > 0) end = std::max(end, uint64_t{entry.offset} + entry.size);
    }
    return end;
  };

  // Whether `data` holds all that its header promises: the file's first `total` bytes.
  const auto holdsWholeFile = [](const ByteImage& data) {
    return data.size() >= kCacheHeaderSize &&
           data.size() >= LoadLE32(data.data() + kCacheTotalSizeOffset);
  };

  // A whole file kept by the previous read serves while the PPD's time still matches it.
  // Otherwise the header is read, and only a current file is read on: from its start as far
  // as the furthest listed section ends, or, to be kept, as far as the header's total size.
  // Asking for exactly that many bytes spares the reads that only find the end of the file.
  bool wholeFile = isCurrent(image);
  if (!wholeFile) {
    image.clear();
    if (!cachePlugIn->Open(PPDParser::kOpenRead)) return 0;
    try {
      image.resize(kCacheHeaderSize);
      image.resize(ReadUpTo(*cachePlugIn, image.data(), kCacheHeaderSize));
      if (isCurrent(image)) {
        const uint64_t total = LoadLE32(image.data() + kCacheTotalSizeOffset);
        ReadFileStart(*cachePlugIn, image,
                      keepWholeFile ? std::max(furthestEnd(image), total) : furthestEnd(image));
        wholeFile = holdsWholeFile(image);
      }
    } catch (const std::bad_alloc&) {
      image.clear();
    }
    cachePlugIn->Close();
    if (!isCurrent(image)) return 0;
  }

  CacheHeader read;
  std::copy_n(image.begin(), kCacheHeaderSize, read.begin());
  // A file shorter than its directory claims is damaged: nothing is taken from it.
  const uint64_t end = furthestEnd(image);
  uint32_t readCount = 0;
  for (uint32_t i = 0; end > 0 && end <= image.size() && i < count; ++i) {
    const CacheDirectoryEntry entry = DirectoryEntry(image.data(), list[i]);
    if (entry.size > 0 && CopySection(list[i], image.data() + entry.offset, entry.size)) {
      ++readCount;
    }
  }
  if (readCount == 0) return 0;
  header = read;
  codePage = static_cast<int>(LoadLE32(read.data() + kCacheCodePageOffset));
  languageId = static_cast<int>(LoadLE32(read.data() + kCacheLanguageIdOffset));
  languageSlot = SoupSlotID(static_cast<int32_t>(LoadLE32(read.data() + kCacheLanguageSlotOffset)));
  if (keepWholeFile && wholeFile) keptCacheFile_ = std::move(image);
  return readCount;
}
