// The arena that holds a parse's statements and texts.
#include "ppd/statement_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

using PPDParser::StatementArena;

TEST(StatementArena, AllocationsAreAlignedAndDoNotOverlap) {
  StatementArena arena;
  struct Piece {
    std::byte* at;
    size_t size;
  };
  std::vector<Piece> pieces;
  // Small and odd sizes across many blocks, a request that fills most of a block, and
  // requests too large to share one.
  const size_t sizes[] = {
      1, 2, 3, 7, 8, 24, 40, 280, 1000, 4096, 16 * 1024, 16 * 1024 + 1, 200 * 1024, 5, 64 * 1024};
  for (int round = 0; round < 200; ++round) {
    for (const size_t size : sizes) {
      for (const size_t alignment : {size_t{1}, size_t{2}, size_t{8}, alignof(std::max_align_t)}) {
        auto* at = static_cast<std::byte*>(arena.allocate(size, alignment));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % alignment, 0u);
        std::memset(at, round & 0xFF, size);  // every byte is writable (ASan checks)
        pieces.push_back({at, size});
      }
    }
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.at < b.at; });
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_LE(pieces[i - 1].at + pieces[i - 1].size, pieces[i].at) << i;
  }
}

TEST(StatementArena, TextsStayIntactInArenasThatReuseEarlierBlocks) {
  for (int round = 0; round < 3; ++round) {
    StatementArena arena;
    std::vector<std::pmr::u16string> texts;
    texts.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
      texts.emplace_back(u"*Keyword" + std::u16string(static_cast<size_t>(i % 50), u'x'), &arena);
      texts.back().append(u"/grown");  // a string that outgrows its first allocation
    }
    for (int i = 0; i < 5000; ++i) {
      ASSERT_EQ(std::u16string_view(texts[static_cast<size_t>(i)]),
                u"*Keyword" + std::u16string(static_cast<size_t>(i % 50), u'x') + u"/grown");
    }
  }
}

// Lines are read into room at the fill position and only what is kept is taken.
TEST(StatementArena, WhatIsTakenFromSuccessiveRoomsIsContiguousWithinABlock) {
  StatementArena arena;
  std::byte* expected = nullptr;
  size_t blocks = 0;
  std::vector<std::pair<std::byte*, size_t>> kept;
  for (size_t i = 0; i < 1000; ++i) {
    std::byte* room = arena.Room(516, 2);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(room) % 2, 0u);
    std::memset(room, 0x5A, 516);  // all of the room is writable (ASan checks)
    if (room != expected) ++blocks;
    const size_t taken = 2 * (i % 200);
    arena.Take(taken);
    std::memset(room, static_cast<int>(i & 0xFF), taken);
    kept.emplace_back(room, taken);
    expected = room + taken;
    // An allocation in between starts after what was taken.
    if (i % 100 == 99) {
      auto* other = static_cast<std::byte*>(arena.allocate(40, 8));
      ASSERT_GE(other, room + taken);
      expected = nullptr;
    }
  }
  // About 200 KB kept in 64 KB blocks, plus a restart after each of the ten allocations.
  EXPECT_LE(blocks, 4u + 10u + 1u);
  for (size_t i = 0; i < kept.size(); ++i) {
    for (size_t at = 0; at < kept[i].second; ++at) {
      ASSERT_EQ(static_cast<int>(kept[i].first[at]), static_cast<int>(i & 0xFF)) << i;
    }
  }
  EXPECT_THROW(static_cast<void>(arena.Room(StatementArena::kBlockSize + 1, 1)), std::bad_alloc);
}

TEST(StatementArena, RefusesAnAlignmentItsBlocksDoNotHave) {
  StatementArena arena;
  EXPECT_THROW(static_cast<void>(arena.allocate(64, alignof(std::max_align_t) * 2)),
               std::bad_alloc);
}

}  // namespace
