// A per-thread cache of freed memory blocks of one size, for small objects that are made
// and freed by the hundred. After a large object graph is freed, malloc serves each small
// request on its slow path; a cached block costs a few instructions.
//
// A thread keeps at most `Kept` blocks. Blocks past that bound, and blocks freed while or
// after the thread exits, go back to the heap, so a thread that frees what others made
// holds a bounded amount. Under AddressSanitizer every block goes to the heap, so that the
// sanitizer keeps watching each object.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BIDI_BLOCK_CACHE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BIDI_BLOCK_CACHE_OFF 1
#endif
#endif

template <size_t BlockSize, size_t Kept = 1024>
class ThreadBlockCache {
 public:
#ifdef BIDI_BLOCK_CACHE_OFF
  static constexpr bool kCaching = false;
#else
  static constexpr bool kCaching = true;
#endif

  // A block of BlockSize bytes; throws std::bad_alloc as operator new does.
  static void* Take() {
    if constexpr (kCaching) {
      if (!gone_) {
        Stack& stack = stack_;
        if (stack.count > 0) return stack.blocks[--stack.count];
      }
    }
    return ::operator new(BlockSize);
  }

  // Takes back a block from Take, of any thread.
  static void Give(void* block) noexcept {
    if constexpr (kCaching) {
      if (!gone_) {
        Stack& stack = stack_;
        if (stack.count < Kept) {
          stack.blocks[stack.count++] = block;
          return;
        }
      }
    }
    ::operator delete(block);
  }

 private:
  // The free blocks' addresses, not links inside the blocks: taking one then reads this
  // array, which is warm, rather than the block, which may have left the cache.
  struct Stack {
    void* blocks[Kept];
    size_t count = 0;
    ~Stack() {
      gone_ = true;
      while (count > 0) ::operator delete(blocks[--count]);
    }
  };

  static inline thread_local Stack stack_;
  // Trivially destructible, so it still reads true once stack_ is destroyed.
  static inline thread_local bool gone_ = false;
};
