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
      if (!gone_ && list_.head) {
        FreeBlock* block = list_.head;
        list_.head = block->next;
        --list_.count;
        return block;
      }
    }
    return ::operator new(BlockSize);
  }

  // Takes back a block from Take, of any thread.
  static void Give(void* block) noexcept {
    if constexpr (kCaching) {
      if (!gone_ && list_.count < Kept) {
        list_.head = ::new (block) FreeBlock{list_.head};
        ++list_.count;
        return;
      }
    }
    ::operator delete(block);
  }

 private:
  static_assert(BlockSize >= sizeof(void*), "a free block holds the link to the next");

  struct FreeBlock {
    FreeBlock* next;
  };
  struct List {
    FreeBlock* head = nullptr;
    size_t count = 0;
    ~List() {
      gone_ = true;
      while (head) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
      count = 0;
    }
  };

  static inline thread_local List list_;
  // Trivially destructible, so it still reads true once list_ is destroyed.
  static inline thread_local bool gone_ = false;
};
