// The shared instance record: 12 bytes of named shared memory that every server and client
// of one hosted library meet in. Its name ("<library file title>:<base name>") is also the
// server's endpoint name.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/shared_memory.h"

class CBiDiShare {
 public:
  // The server's base name.
  static constexpr const char16_t* kServerBaseName = u"{01581BEB-3E9F-4a55-9C8B-E3EF66344B5E}";
  // The machine-wide mutex under which instance and client counts change.
  static constexpr const char16_t* kInstanceMutexName = u"{DEADE49F-0F51-48a6-9853-84DBE9985AFF}";

  // Either argument may be null. Without a base name, or when the memory cannot be had,
  // the record has no view and no name.
  CBiDiShare(const char16_t* baseName, const char16_t* libraryPath);
  virtual ~CBiDiShare();
  CBiDiShare(const CBiDiShare&) = delete;
  CBiDiShare& operator=(const CBiDiShare&) = delete;

  // Each gives 0 when there is no view.
  uint32_t ClientCount() const;
  int32_t InstanceCount() const;
  // Plain increments: callers hold the instance mutex. Return the new count, 0 without view.
  int32_t AddInstance();
  int32_t RemoveInstance();
  uint32_t AddClient();
  uint32_t RemoveClient();  // never below 0
  uint32_t LastActivity() const;
  // Clients record their activity with the current tick.
  void Touch();

  // The full name, or null when the record was not made or had no library path.
  const char16_t* Name() const { return name_.get(); }
  bool created() const { return created_; }

 private:
  struct Block {
    uint32_t clientCount;
    int32_t instanceCount;
    uint32_t lastActivity;
  };
  static_assert(sizeof(Block) == 12);

  std::unique_ptr<platform::SharedMemory> mapping_;
  Block* view_ = nullptr;
  bool created_ = true;
  std::unique_ptr<char16_t[]> name_;
};
