/*
 * Bump-allocates UTF-16 code units from the newest chunk. When a request exceeds room_, a fresh
 * chunk takes over, and the old chunk's leftover tail is never used.
 */
#include "model/text_arena.h"

#include <algorithm>
#include <new>

namespace {

// Large enough that a PPD's soup grown by interning needs only a few chunks.
constexpr size_t kChunkUnits = 8192;

}  // namespace

char16_t* TextArena::Allocate(size_t units) {
  // A request larger than kChunkUnits gets a chunk of exactly its own size. For example, 10000
  // units makes a 10000-unit chunk, while 5 units makes an 8192-unit one.
  if (units > room_ && !AddChunk(std::max(units, kChunkUnits))) return nullptr;
  char16_t* const start = free_;
  free_ += units;
  room_ -= units;
  return start;
}

const char16_t* TextArena::Store(std::u16string_view text) {
  char16_t* const copy = Allocate(text.size() + 1);
  if (copy) {
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
  }
  return copy;
}

bool TextArena::Reserve(size_t units) { return units <= room_ || AddChunk(units); }

void TextArena::Clear() {
  chunks_.clear();
  free_ = nullptr;
  room_ = 0;
}

bool TextArena::AddChunk(size_t units) {
  std::unique_ptr<char16_t[]> chunk(new (std::nothrow) char16_t[units]);
  if (!chunk) return false;
  try {
    chunks_.push_back(std::move(chunk));
  } catch (const std::bad_alloc&) {
    return false;
  }
  free_ = chunks_.back().get();
  room_ = units;
  return true;
}
