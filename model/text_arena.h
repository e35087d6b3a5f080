// Storage for many small strings: NUL-terminated UTF-16 copies packed into large chunks, so
// that a soup of thousands of strings costs a handful of allocations instead of one each.
// A stored string never moves; every one is freed together by Clear or the destructor.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class TextArena {
 public:
  TextArena() = default;
  TextArena(TextArena&&) noexcept = default;
  TextArena& operator=(TextArena&&) noexcept = default;
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // `units` writable code units that stay where they are, or null when memory runs out.
  char16_t* Allocate(size_t units);
  // A NUL-terminated copy of `text`, or null when memory runs out.
  const char16_t* Store(std::u16string_view text);
  // Makes allocations of `units` code units in all fit the current chunk; false when
  // memory runs out.
  bool Reserve(size_t units);
  void Clear();

 private:
  bool AddChunk(size_t units);

  std::vector<std::unique_ptr<char16_t[]>> chunks_;
  char16_t* free_ = nullptr;  // the unused tail of the last chunk
  size_t room_ = 0;
};
