// The shared instance record: 12 bytes that every server and client of one hosted library
// meet in, kept in a file of the runtime directory named after the record (so that each
// user, and each runtime directory, has its own). Its name ("<library file title>:<base
// name>") also names the server's endpoint.
//
// The stored counts alone cannot tell a living holder from a killed one, so every counted
// server and client also shows a mark that the kernel drops when it dies; a count with no
// living holder behind it is taken as 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/shared_memory.h"

class CBiDiShare {
 public:
  // The server's base name.
  static constexpr const char16_t* kServerBaseName = u"{01581BEB-3E9F-4a55-9C8B-E3EF66344B5E}";
  // The mutex, one per runtime directory, under which instance and client counts change.
  static constexpr const char16_t* kInstanceMutexName = u"{DEADE49F-0F51-48a6-9853-84DBE9985AFF}";

  // Either name may be null. The record lives in `runtimeDirectory`, by default the runtime
  // directory. Without a base name, or when the record cannot be had, it has no view and no
  // name, and Error() says why.
  CBiDiShare(const char16_t* baseName, const char16_t* libraryPath,
             const std::string& runtimeDirectory = {});
  virtual ~CBiDiShare();
  CBiDiShare(const CBiDiShare&) = delete;
  CBiDiShare& operator=(const CBiDiShare&) = delete;

  // The stored counts; each gives 0 when there is no view.
  uint32_t ClientCount() const;
  int32_t InstanceCount() const;
  // The stored count, or 0 (and 0 is stored) when no living client, or server, holds the
  // record. Callers hold the instance mutex.
  uint32_t LiveClientCount();
  int32_t LiveInstanceCount();
  // Plain increments: callers hold the instance mutex. Return the new count, 0 without view.
  // While this object counts itself in, it shows itself alive to the others.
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
  // Where the server listens and where the record is kept; empty when the record was not made.
  const std::string& EndpointPath() const { return endpointPath_; }
  const std::string& RecordPath() const { return recordPath_; }
  // Why the record was not made; empty when it was.
  const std::string& Error() const { return error_; }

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
  std::string endpointPath_;
  std::string recordPath_;
  std::string error_;
  // How often this object counted itself in; it shows its mark while above 0.
  uint32_t instancesHeld_ = 0;
  uint32_t clientsHeld_ = 0;
};
