/*
 * Finds resources in a Windows PE image held in memory. Parse reads the DOS and PE headers, the
 * section table and the resource data directory. It keeps each section's bytes present in the
 * file, and a view from the resource directory to the end of its section. Find walks that tree
 * three levels, type to name to language, and resolves the chosen data entry's RVA through the
 * sections to a span. Offsets taken from the file are checked against Bytes before use; a file
 * failing the checks gives a null image or nullopt.
 */
#include "platform/pe_resources.h"

#include <algorithm>

#include "platform/file.h"

namespace platform {
namespace {

constexpr uint16_t kOptionalMagicPe32 = 0x10B;
constexpr uint16_t kOptionalMagicPe32Plus = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000u;

// A bounds-checked little-endian view of some bytes. Every read past the end fails.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The form count <= size_ - offset cannot wrap as offset + count could; size 10, offset 8, count
  // 4 fails since 4 > 2.
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return static_cast<uint32_t>(data_[offset]) | (static_cast<uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<uint32_t>(data_[offset + 3]) << 24);
  }
  std::span<const uint8_t> Slice(uint64_t offset, uint64_t count) const {
    return {data_ + offset, static_cast<size_t>(count)};
  }
  Bytes Sub(uint64_t offset, uint64_t count) const {
    return Has(offset, count) ? Bytes(data_ + offset, static_cast<size_t>(count)) : Bytes();
  }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct Section {
  uint32_t virtualAddress;
  Bytes raw;  // the section's bytes that are present in the file
};

// Raises the lowercase letters of ASCII, Latin-1 (not 0xF7), Greek (not final sigma 0x3C2) and
// basic Cyrillic to capitals, so Matches compares names regardless of case within these ranges:
// u'a' gives u'A', 0x451 gives 0x401.
char16_t FoldCase(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// "#123" names the integer identifier 123, as the Windows look-up functions read it.
ResourceId Normalized(const ResourceId& id) {
  const auto* text = std::get_if<std::u16string>(&id);
  // Sizes 2 to 6 allow one to five digits: "#42" becomes number 42, while "#", "#4a" and "#70000"
  // (over 0xFFFF) stay strings.
  if (text == nullptr || text->size() < 2 || text->size() > 6 || (*text)[0] != u'#') return id;
  uint32_t value = 0;
  for (size_t i = 1; i < text->size(); ++i) {
    const char16_t c = (*text)[i];
    if (c < u'0' || c > u'9') return id;
    value = value * 10 + (c - u'0');
  }
  if (value > 0xFFFF) return id;
  return static_cast<uint16_t>(value);
}

}  // namespace

class PeImage::Impl {
 public:
  // file_ points into storage_'s buffer, so storage_ must be declared, and so initialized, before
  // file_.
  explicit Impl(std::vector<uint8_t> bytes)
      : storage_(std::move(bytes)), file_(storage_.data(), storage_.size()) {}

  // Reads the headers and the section table. False when this is not a PE file.
  bool Parse() {
    if (file_.U16(0) != 0x5A4D) return false;  // "MZ"
    const auto peOffset = file_.U32(0x3C);
    if (!peOffset || file_.U32(*peOffset) != 0x00004550u) return false;  // "PE\0\0"
    // The 20-byte COFF header follows the signature: section count at +2, optional header size at
    // +16.
    const uint64_t coff = static_cast<uint64_t>(*peOffset) + 4;
    const auto sectionCount = file_.U16(coff + 2);
    const auto optionalSize = file_.U16(coff + 16);
    if (!sectionCount || !optionalSize) return false;
    const uint64_t optional = coff + 20;
    const auto magic = file_.U16(optional);
    if (!magic || !file_.Has(optional, *optionalSize)) return false;
    uint64_t directoryCountOffset;
    if (*magic == kOptionalMagicPe32) {
      directoryCountOffset = 92;
    } else if (*magic == kOptionalMagicPe32Plus) {
      directoryCountOffset = 108;
    } else {
      return false;
    }
    const Bytes optionalHeader = file_.Sub(optional, *optionalSize);
    const auto directoryCount = optionalHeader.U32(directoryCountOffset);
    uint32_t resourceRva = 0;
    // NumberOfRvaAndSizes sits at 92 (PE32) or 108 (PE32+); for PE32 directory 2 lies at 92 + 4 +
    // 2 * 8 = 112. Reads are bounded by the declared optional header size, so a short header or
    // too few directories leaves resourceRva 0.
    if (directoryCount && *directoryCount > kResourceDirectoryIndex) {
      const uint64_t entry = directoryCountOffset + 4 + kResourceDirectoryIndex * 8;
      resourceRva = optionalHeader.U32(entry).value_or(0);
    }

    // Section headers follow the optional header at its declared size, 40 bytes each; one past the
    // file's end rejects the image, after which the three reads below cannot fail.
    const uint64_t table = optional + *optionalSize;
    for (uint32_t i = 0; i < *sectionCount; ++i) {
      const uint64_t header = table + i * kSectionHeaderSize;
      if (!file_.Has(header, kSectionHeaderSize)) return false;
      const uint32_t virtualAddress = *file_.U32(header + 12);
      const uint32_t rawSize = *file_.U32(header + 16);
      const uint32_t rawOffset = *file_.U32(header + 20);
      // A section cut short by the end of the file keeps what is there.
      uint64_t present = 0;
      // A 0x1000-byte file with raw offset 0xF00 and raw size 0x400 keeps 0x100 bytes; an offset
      // at or past the end keeps none.
      if (rawOffset < file_.size()) present = std::min<uint64_t>(rawSize, file_.size() - rawOffset);
      sections_.push_back({virtualAddress, file_.Sub(rawOffset, present)});
    }
    if (resourceRva != 0) resources_ = BytesAt(resourceRva);  // 0: no resources
    return true;
  }

  std::optional<std::span<const uint8_t>> Find(const ResourceId& type, const ResourceId& name,
                                               std::optional<uint16_t> language) const {
    // Directory offsets are relative to the start of resources_, so the root is at 0; an empty
    // resources_ makes this fail.
    const auto nameDirectory = Child(0, Normalized(type));
    if (!nameDirectory) return std::nullopt;
    const auto languageDirectory = Child(*nameDirectory, Normalized(name));
    if (!languageDirectory) return std::nullopt;
    const auto entries = Entries(*languageDirectory);
    if (!entries) return std::nullopt;
    for (uint32_t i = 0; i < entries->count; ++i) {
      const uint64_t entry = entries->first + i * kDirectoryEntrySize;
      const uint32_t id = *resources_.U32(entry);
      const uint32_t target = *resources_.U32(entry + 4);
      // With a language only the numeric entry equal to it qualifies; without one every entry is
      // tried in table order.
      if (language && ((id & kHighBit) != 0 || id != *language)) continue;
      // A language entry names data, never another directory.
      if ((target & kHighBit) != 0) continue;
      if (const auto data = Data(target)) return data;
      // A requested language stops at its matching entry even when its data is unusable; otherwise
      // the loop goes on to the next entry.
      if (language) return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  struct EntryRange {
    uint64_t first;
    uint32_t count;
  };

  // The bytes from `rva` to the end of the section holding it (empty when none does).
  Bytes BytesAt(uint64_t rva) const {
    for (const Section& section : sections_) {
      // The first section in table order whose present bytes hold rva wins: VA 0x1000 with 0x200
      // raw bytes and rva 0x1080 gives the last 0x180 bytes.
      if (rva < section.virtualAddress) continue;
      const uint64_t offset = rva - section.virtualAddress;
      if (offset < section.raw.size()) return section.raw.Sub(offset, section.raw.size() - offset);
    }
    return {};
  }

  std::optional<EntryRange> Entries(uint64_t directory) const {
    const auto named = resources_.U16(directory + 12);
    const auto numbered = resources_.U16(directory + 14);
    if (!named || !numbered) return std::nullopt;
    // Checking the whole range here lets Find and Child dereference every entry read in it.
    const uint32_t count = static_cast<uint32_t>(*named) + *numbered;
    const uint64_t first = directory + kDirectoryHeaderSize;
    if (!resources_.Has(first, static_cast<uint64_t>(count) * kDirectoryEntrySize)) {
      return std::nullopt;
    }
    return EntryRange{first, count};
  }

  bool Matches(uint32_t entryName, const ResourceId& id) const {
    if (const auto* number = std::get_if<uint16_t>(&id)) return entryName == *number;
    if ((entryName & kHighBit) == 0) return false;
    const std::u16string& text = std::get<std::u16string>(id);
    // A named entry's low 31 bits locate a 16-bit character count followed by that many UTF-16LE
    // units.
    const uint64_t offset = entryName & ~kHighBit;
    const auto length = resources_.U16(offset);
    if (!length || *length != text.size() || !resources_.Has(offset + 2, *length * 2ull)) {
      return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<char16_t>(*resources_.U16(offset + 2 + i * 2));
      if (FoldCase(c) != FoldCase(text[i])) return false;
    }
    return true;
  }

  // The subdirectory that `id` names in `directory`. The walk has a fixed depth (type,
  // name, language), so an entry that points back up the tree cannot make it loop.
  std::optional<uint64_t> Child(uint64_t directory, const ResourceId& id) const {
    const auto entries = Entries(directory);
    if (!entries) return std::nullopt;
    for (uint32_t i = 0; i < entries->count; ++i) {
      const uint64_t entry = entries->first + i * kDirectoryEntrySize;
      if (!Matches(*resources_.U32(entry), id)) continue;
      const uint32_t target = *resources_.U32(entry + 4);
      // A match naming data rather than a subdirectory ends the search.
      if ((target & kHighBit) == 0) return std::nullopt;
      return target & ~kHighBit;
    }
    return std::nullopt;
  }

  std::optional<std::span<const uint8_t>> Data(uint64_t dataEntry) const {
    // The data RVA is image-relative, so it is resolved through the sections, not within
    // resources_; a size of 0 gives an empty span.
    if (!resources_.Has(dataEntry, kDataEntrySize)) return std::nullopt;
    const uint32_t rva = *resources_.U32(dataEntry);
    const uint32_t size = *resources_.U32(dataEntry + 4);
    const Bytes bytes = BytesAt(rva);
    if (!bytes.Has(0, size)) return std::nullopt;
    return bytes.Slice(0, size);
  }

  std::vector<uint8_t> storage_;
  Bytes file_;
  std::vector<Section> sections_;
  Bytes resources_;  // from the resource directory to the end of its section
};

std::unique_ptr<PeImage> PeImage::Open(const std::string& path) {
  // The module is read into memory rather than mapped: a file cut short by someone else
  // while mapped would fault on access.
  auto content = ReadWholeFile(path);
  if (!content) return nullptr;
  // Returned spans point into this vector, which the image owns.
  return FromBytes(std::vector<uint8_t>(content->begin(), content->end()));
}

std::unique_ptr<PeImage> PeImage::FromBytes(std::vector<uint8_t> bytes) {
  auto impl = std::make_unique<Impl>(std::move(bytes));
  if (!impl->Parse()) return nullptr;
  return std::unique_ptr<PeImage>(new PeImage(std::move(impl)));
}

PeImage::PeImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PeImage::~PeImage() = default;

std::optional<std::span<const uint8_t>> PeImage::Find(const ResourceId& type,
                                                      const ResourceId& name,
                                                      uint16_t language) const {
  return impl_->Find(type, name, language);
}

std::optional<std::span<const uint8_t>> PeImage::FindAnyLanguage(const ResourceId& type,
                                                                 const ResourceId& name) const {
  return impl_->Find(type, name, std::nullopt);
}

}  // namespace platform
