// The contract between the server and a hosted controller library.
//
// A library exports the sixteen entry points below with C linkage. Each returns a signed
// 64-bit status of which only the sign counts (0 or more is success). The first argument
// is always the address of the server's library context, a value the library may use as
// it likes; the server sets it to 0 and never reads it.
//
// The data objects are shared between the two sides and their 64-bit little-endian layout
// binds both: the sizes and offsets are checked below. Lists never own their items; items a
// library adds are released by the library's matching Free entry point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Units of the fixed text fields of a key/value item, terminator included.
inline constexpr int kZQKeyUnits = 128;
inline constexpr int kZQValueUnits = 260;

// The base of every shared object: its table pointer alone.
class ZQObject {
 public:
  ZQObject() = default;
  virtual ~ZQObject() = default;
};

// One item of controller data: a key and its value, each NUL-terminated UTF-16 text.
class ZQKeyVal : public ZQObject {
 public:
  ZQKeyVal() {
    key[0] = 0;
    value[0] = 0;
  }
  char16_t key[kZQKeyUnits];
  char16_t value[kZQValueUnits];
};

// Whether the controller can send e-mail notifications.
class ZQEmailNotification : public ZQObject {
 public:
  int32_t ready = 0;  // 0 not ready, anything else ready
};

struct ZQObListNode {
  ZQObListNode* next;
  ZQObListNode* previous;
  ZQObject* item;
};

// A doubly linked list of object pointers whose nodes come from blocks of `blockSize`
// nodes. Destroying the list frees its blocks and leaves the items alone.
class ZQObList : public ZQObject {
 public:
  explicit ZQObList(int32_t nodesPerBlock = 10)
      : blockSize(nodesPerBlock > 0 ? nodesPerBlock : 10) {}
  ~ZQObList() override { RemoveAll(); }
  ZQObList(const ZQObList&) = delete;
  ZQObList& operator=(const ZQObList&) = delete;

  // Appends `object`; false (the list unchanged) when no node could be allocated.
  bool AddTail(ZQObject* object) {
    if (freeNodes == nullptr && !AllocateBlock()) return false;
    ZQObListNode* node = freeNodes;
    freeNodes = node->next;
    node->previous = tail;
    node->next = nullptr;
    node->item = object;
    ++count;
    if (tail != nullptr) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    return true;
  }

  // Walking: start at HeadPosition(); each Next() yields the item and advances.
  ZQObListNode* HeadPosition() const { return head; }
  static ZQObject* Next(ZQObListNode*& position) {
    ZQObject* object = position->item;
    position = position->next;
    return object;
  }
  int32_t Count() const { return count; }

  // Empties the list and frees every block; the items stay.
  void RemoveAll() {
    head = tail = freeNodes = nullptr;
    count = 0;
    while (blocks != nullptr) {
      void* previous = *static_cast<void**>(blocks);
      ::operator delete(blocks);
      blocks = previous;
    }
  }

  ZQObListNode* head = nullptr;
  ZQObListNode* tail = nullptr;
  int32_t count = 0;
  ZQObListNode* freeNodes = nullptr;
  void* blocks = nullptr;  // each block: link to the previous block, then blockSize nodes
  int32_t blockSize;

 private:
  bool AllocateBlock() {
    const size_t bytes = sizeof(void*) + sizeof(ZQObListNode) * static_cast<size_t>(blockSize);
    void* block = ::operator new(bytes, std::nothrow);
    if (block == nullptr) return false;
    *static_cast<void**>(block) = blocks;
    blocks = block;
    auto* nodes = reinterpret_cast<ZQObListNode*>(static_cast<char*>(block) + sizeof(void*));
    // Pushed last to first so that the block's first node comes out first.
    for (int32_t i = blockSize - 1; i >= 0; --i) {
      nodes[i].next = freeNodes;
      freeNodes = &nodes[i];
    }
    return true;
  }
};

// A connection's identity towards the library: 80 bytes, zeroed when the connection is
// made; the library may keep its own state in it.
struct ZQConnectionBlock {
  uint64_t words[10];
};

// Exported with default visibility whatever the library's own visibility setting.
#define ZQ_ENTRY __attribute__((visibility("default")))

extern "C" {
ZQ_ENTRY int64_t ZQServerInitialize(uint64_t* context);
ZQ_ENTRY int64_t ZQServerTerminate(uint64_t* context);
ZQ_ENTRY int64_t ZQServerConnect(uint64_t* context, const char16_t* address,
                                 ZQConnectionBlock* block);
ZQ_ENTRY int64_t ZQServerDisconnect(uint64_t* context, ZQConnectionBlock* block);
ZQ_ENTRY int64_t ZQServerGetInstallablesList(uint64_t* context, ZQConnectionBlock* block,
                                             ZQObList* list, uint64_t reserved);
ZQ_ENTRY int64_t ZQServerFreeInstallablesList(uint64_t* context, ZQConnectionBlock* block,
                                              ZQObList* list);
ZQ_ENTRY int64_t ZQServerGetFeaturesList(uint64_t* context, ZQConnectionBlock* block,
                                         ZQObList* list, uint64_t reserved);
ZQ_ENTRY int64_t ZQServerFreeFeaturesList(uint64_t* context, ZQConnectionBlock* block,
                                          ZQObList* list);
ZQ_ENTRY int64_t ZQServerGetEMailNotifyInfo(uint64_t* context, ZQConnectionBlock* block,
                                            ZQEmailNotification* record, uint64_t reserved);
ZQ_ENTRY int64_t ZQServerGetMultipleDefaults(uint64_t* context, ZQConnectionBlock* block,
                                             ZQObList* list, uint64_t reserved);
ZQ_ENTRY int64_t ZQServerFreeMultipleDefaults(uint64_t* context, ZQConnectionBlock* block,
                                              ZQObList* list);
ZQ_ENTRY int64_t ZQServerGetVPAttributes(uint64_t* context, ZQConnectionBlock* block,
                                         const char16_t* attributeName, ZQObList* first,
                                         ZQObList* second);
ZQ_ENTRY int64_t ZQServerFreeVPAttributes(uint64_t* context, ZQConnectionBlock* block,
                                          ZQObList* first, ZQObList* second);
// `data` receives `*byteCount` bytes of multi-byte text (UTF-8 when they start with the
// byte-order mark, else the ANSI code page), kept until ZQServerFreeDiscover.
ZQ_ENTRY int64_t ZQServerDiscover(uint64_t* context, uint32_t* byteCount, char** data,
                                  const char16_t* first, const char16_t* second, int32_t number);
ZQ_ENTRY int64_t ZQServerFreeDiscover(uint64_t* context, char** data);
ZQ_ENTRY int64_t ZQServerGetPPD(uint64_t* context, ZQConnectionBlock* block,
                                const char16_t* destination);
}

// The layout both sides rely on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) == 8, "the shared layout is the 64-bit one");
static_assert(sizeof(ZQObject) == 8);
static_assert(sizeof(ZQKeyVal) == 784);
static_assert(offsetof(ZQKeyVal, key) == 8);
static_assert(offsetof(ZQKeyVal, value) == 264);
static_assert(sizeof(ZQEmailNotification) == 16);
static_assert(offsetof(ZQEmailNotification, ready) == 8);
static_assert(sizeof(ZQObList) == 56);
static_assert(offsetof(ZQObList, head) == 8);
static_assert(offsetof(ZQObList, tail) == 16);
static_assert(offsetof(ZQObList, count) == 24);
static_assert(offsetof(ZQObList, freeNodes) == 32);
static_assert(offsetof(ZQObList, blocks) == 40);
static_assert(offsetof(ZQObList, blockSize) == 48);
static_assert(sizeof(ZQObListNode) == 24);
static_assert(offsetof(ZQObListNode, previous) == 8);
static_assert(offsetof(ZQObListNode, item) == 16);
static_assert(sizeof(ZQConnectionBlock) == 80);
#pragma GCC diagnostic pop
