// The memory of one parse's statements and their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <vector>

namespace PPDParser {

// Hands out memory from fixed-size blocks and releases it all at once when destroyed; a
// single deallocation does nothing. A PPD makes thousands of small records that live
// exactly as long as their parse, so this saves an allocation and a release for each.
//
// A thread keeps the blocks of its last arena for its next one: handed back to malloc, a
// parse's worth of blocks at the top of the heap goes back to the system, and the next
// parse would fault every page in again. Not thread-safe: an arena belongs to one thread
// at a time.
class StatementArena final : public std::pmr::memory_resource {
 public:
  static constexpr size_t kBlockSize = 64 * 1024;
  // Blocks a thread keeps between arenas (4 MB): enough for a PPD of about 600 KB.
  static constexpr size_t kSpareBlocks = 64;

  StatementArena() = default;
  ~StatementArena() override;
  StatementArena(const StatementArena&) = delete;
  StatementArena& operator=(const StatementArena&) = delete;

  // Room for `bytes` (at most kBlockSize) at the fill position, aligned for `alignment`,
  // without taking it: a reader fills it before it knows how much it keeps. Take keeps
  // the first `bytes` of it; the next Room or allocation starts right after them. A Room
  // that still fits in the current block starts where the last Take ended, so what is
  // kept from successive Rooms is contiguous until a block runs out.
  // Inline: the parser asks for room for every line it reads.
  std::byte* Room(size_t bytes, size_t alignment) {
    // Blocks are aligned for any fundamental type, which is all statements and texts need.
    if (alignment > alignof(std::max_align_t) || bytes > kBlockSize) throw std::bad_alloc();
    // Alignments are powers of two: the padding is a mask, not a division.
    const size_t padding = (0 - reinterpret_cast<uintptr_t>(next_)) & (alignment - 1);
    if (!next_ || padding + bytes > left_) {
      NextBlock();
    } else {
      next_ += padding;
      left_ -= padding;
    }
    return next_;
  }
  void Take(size_t bytes) {
    next_ += bytes;
    left_ -= bytes;
  }

 private:
  using Block = std::unique_ptr<std::byte[]>;

  void* do_allocate(size_t bytes, size_t alignment) override;
  void NextBlock();
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::vector<Block> blocks_;     // full-size blocks, the last one being filled
  std::vector<Block> oversized_;  // requests too large to share a block
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

}  // namespace PPDParser
