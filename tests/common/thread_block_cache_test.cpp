#include "common/thread_block_cache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Cache = ThreadBlockCache<24, 4>;

TEST(ThreadBlockCache, ServesFreedBlocksLastFirstUpToItsBound) {
  std::vector<void*> taken;
  for (int i = 0; i < 6; ++i) taken.push_back(Cache::Take());
  for (void* block : taken) Cache::Give(block);  // the last two pass the bound of 4
  void* const again = Cache::Take();
  if (Cache::kCaching) {
    EXPECT_EQ(again, taken[3]);
  }
  Cache::Give(again);
  std::vector<void*> retaken;
  for (int i = 0; i < 6; ++i) retaken.push_back(Cache::Take());
  for (void* block : retaken) {
    static_cast<char*>(block)[23] = 1;  // every block is whole and writable
    Cache::Give(block);
  }
}

TEST(ThreadBlockCache, BlocksMadeOnOneThreadAreFreedOnAnother) {
  std::vector<void*> made;
  std::thread maker([&made] {
    for (int i = 0; i < 10; ++i) made.push_back(Cache::Take());
  });
  maker.join();
  std::thread freer([&made] {
    for (void* block : made) Cache::Give(block);
    // The thread ends holding cached blocks: its cache frees them.
  });
  freer.join();
  void* const block = Cache::Take();
  EXPECT_NE(block, nullptr);
  Cache::Give(block);
}

}  // namespace
