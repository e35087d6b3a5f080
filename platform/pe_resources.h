// Read-only access to the resources of a Windows PE file (a language module, .LAN) loaded
// as data. Nothing in the file is ever run. Every offset is bounds-checked: a damaged file
// yields "no resource", never a read outside the image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A resource type or name: an integer identifier or a string (compared case-insensitively,
// as Windows does).
using ResourceId = std::variant<uint16_t, std::u16string>;

class PeImage {
 public:
  // Maps the file read-only. Null when it cannot be opened or is not a PE file at all.
  static std::unique_ptr<PeImage> Open(const std::string& path);
  // An image over bytes already in memory (tests, fuzzing). Null when not a PE file.
  static std::unique_ptr<PeImage> FromBytes(std::vector<uint8_t> bytes);
  ~PeImage();
  PeImage(const PeImage&) = delete;
  PeImage& operator=(const PeImage&) = delete;

  // The resource of exactly this type, name and language, or nullopt.
  std::optional<std::span<const uint8_t>> Find(const ResourceId& type, const ResourceId& name,
                                               uint16_t language) const;
  // The first resource of this type and name in any language, or nullopt.
  std::optional<std::span<const uint8_t>> FindAnyLanguage(const ResourceId& type,
                                                          const ResourceId& name) const;

 private:
  class Impl;
  explicit PeImage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
