// The thirteen sections of a driver's compiled settings and the header of the settings
// cache file that stores them. Integers in the file are little-endian.
#pragma once

#include <array>
#include <cstdint>

// What a section holds; the numbers are those the section table stores.
enum class SectionKind : uint32_t { Feature = 0, Soup = 1, Values = 2, Constraints = 3 };

struct SectionInfo {
  SectionKind kind;
  uint32_t bucket;  // bucket of grouped PPD entries a feature section is compiled from
};

inline constexpr uint32_t kSectionCount = 13;
inline constexpr uint32_t kNoBucket = 8;
inline constexpr uint32_t kSoupSection = 10;

inline constexpr std::array<SectionInfo, kSectionCount> kSectionTable = {{
    {SectionKind::Feature, 1},
    {SectionKind::Feature, 2},
    {SectionKind::Feature, 3},
    {SectionKind::Feature, 5},
    {SectionKind::Feature, 4},
    {SectionKind::Feature, 6},
    {SectionKind::Feature, 7},
    {SectionKind::Values, kNoBucket},
    {SectionKind::Values, kNoBucket},
    {SectionKind::Values, kNoBucket},
    {SectionKind::Soup, kNoBucket},
    {SectionKind::Constraints, kNoBucket},
    {SectionKind::Constraints, kNoBucket},
}};

inline constexpr bool IsFeatureSection(uint32_t section) {
  return section < kSectionCount && kSectionTable[section].kind == SectionKind::Feature;
}

// Cache file header: a zero word, the directory's offset, the file's total size, the
// number of directory entries, 28 zero bytes, the directory, then the PPD's modification
// time and its language. The sections follow it in section order, back to back.
inline constexpr uint32_t kCacheDirectoryOffsetField = 2;  // u32, always 42
inline constexpr uint32_t kCacheTotalSizeOffset = 6;       // u32
inline constexpr uint32_t kCacheEntryCountOffset = 10;     // u32, always 13
inline constexpr uint32_t kCacheDirectoryOffset = 42;
inline constexpr uint32_t kCacheDirectoryEntrySize = 12;  // section, offset, size (u32 each)
inline constexpr uint32_t kCachePpdTimeOffset =
    kCacheDirectoryOffset + kSectionCount * kCacheDirectoryEntrySize;             // i64, seconds
inline constexpr uint32_t kCacheCodePageOffset = kCachePpdTimeOffset + 8;         // u32
inline constexpr uint32_t kCacheLanguageIdOffset = kCacheCodePageOffset + 4;      // u32
inline constexpr uint32_t kCacheLanguageSlotOffset = kCacheLanguageIdOffset + 4;  // i32
inline constexpr uint32_t kCacheHeaderSize = kCacheLanguageSlotOffset + 4;

static_assert(kCachePpdTimeOffset == 198 && kCacheHeaderSize == 218);

using CacheHeader = std::array<uint8_t, kCacheHeaderSize>;

struct CacheDirectoryEntry {
  uint32_t section = 0;
  uint32_t offset = 0;  // from the start of the file
  uint32_t size = 0;
};
