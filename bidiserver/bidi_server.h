// The one server object of the process: the hosted library, its entry points and context,
// the registry of client connections, the shared instance record and the discovery state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bidiserver/bidi_share.h"
#include "bidiserver/entry_points.h"
#include "common/auto_mutex.h"
#include "platform/event.h"
#include "platform/module.h"
#include "platform/thread.h"

class CBiDiConnection;

// A wide string that may be null, as the procedures receive it.
using OptionalText = std::optional<std::u16string>;

class CBiDiServer {
 public:
  // The one server. The first call builds it from `libraryPath`; later calls ignore the
  // argument. The server is destroyed by an exit handler.
  static CBiDiServer* GetInstance(const char16_t* libraryPath = nullptr);
  virtual ~CBiDiServer();
  CBiDiServer(const CBiDiServer&) = delete;
  CBiDiServer& operator=(const CBiDiServer&) = delete;

  // Null when the library was not loaded (another server serves it) or lacks an entry point.
  const ZQEntryPoints* EntryPoints() const { return entryPoints_.get(); }
  uint64_t* LibraryContext() { return &libraryContext_; }
  CBiDiShare& Share() { return share_; }
  AutoMutex& InstanceMutex() { return instanceMutex_; }

  // Initialises the library on first need, under the server lock; a failure is retried by
  // the next caller. True when the library is initialised.
  bool EnsureInitialized();

  // Connects `connection` through the library unless it is connected or failed before.
  int Connect(CBiDiConnection& connection);
  // Disconnects a connected connection and drains its queue. 1 for a non-null connection.
  int Disconnect(CBiDiConnection* connection);

  // Registry: the server owns open connections until they are closed.
  CBiDiConnection* AddConnection(std::unique_ptr<CBiDiConnection> connection);
  // Unlinks `connection`; null when it is not registered (already closed).
  std::unique_ptr<CBiDiConnection> RemoveConnection(CBiDiConnection* connection);
  size_t ConnectionCount();

  // Starts a discovery, or joins the one under way when its strings are the same: 1 or 0.
  int StartDiscovery(const OptionalText& first, const OptionalText& second, int32_t number);
  // Starts or joins a discovery, waits for it and takes its result. False when the
  // discovery failed or another caller collected it first.
  bool Discover(const OptionalText& first, const OptionalText& second, int32_t number,
                std::string& bytes);

 private:
  explicit CBiDiServer(const char16_t* libraryPath);
  static void DestroyAtExit();
  int StartDiscoveryLocked(const OptionalText& first, const OptionalText& second, int32_t number);
  uint32_t RunDiscovery();

  std::vector<std::unique_ptr<CBiDiConnection>> registry_;
  CBiDiShare share_;
  AutoMutex instanceMutex_;
  AutoMutex serverLock_;
  uint64_t libraryContext_ = 0;
  std::unique_ptr<platform::SharedLibrary> module_;
  std::unique_ptr<ZQEntryPoints> entryPoints_;
  bool initialized_ = false;

  // Discovery: one at a time for the whole server, guarded by the server lock.
  std::optional<std::string> discoveryResult_;
  std::unique_ptr<platform::Thread> discoveryWorker_;
  std::shared_ptr<platform::Event> discoveryDone_;  // null when no discovery is pending
  OptionalText discoveryFirst_;
  OptionalText discoverySecond_;
  int32_t discoveryNumber_ = 0;
};
