#include "ppd/statement_arena.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace PPDParser {

namespace {

std::vector<std::unique_ptr<std::byte[]>>& SpareBlocks() {
  thread_local std::vector<std::unique_ptr<std::byte[]>> spare;
  return spare;
}

// Requests above this get a block of their own, so that little of a shared block is lost.
constexpr size_t kLargestShared = StatementArena::kBlockSize / 4;

}  // namespace

StatementArena::~StatementArena() {
  std::vector<Block>& spare = SpareBlocks();
  for (Block& block : blocks_) {
    if (spare.size() >= kSpareBlocks) break;
    // A destructor must not throw: when the list cannot grow, the rest are freed.
    try {
      spare.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

void* StatementArena::do_allocate(size_t bytes, size_t alignment) {
  if (bytes > kLargestShared) {
    if (alignment > alignof(std::max_align_t)) throw std::bad_alloc();
    oversized_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
    return oversized_.back().get();
  }
  std::byte* result = Room(bytes, alignment);
  Take(bytes);
  return result;
}

void StatementArena::NextBlock() {
  std::vector<Block>& spare = SpareBlocks();
  if (spare.empty()) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSize));
  } else {
    blocks_.push_back(std::move(spare.back()));
    spare.pop_back();
  }
  next_ = blocks_.back().get();
  left_ = kBlockSize;
}

}  // namespace PPDParser
