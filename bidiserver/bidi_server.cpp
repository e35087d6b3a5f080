/*
 * Builds and owns the process's single server in static storage on first use. It loads the
 * controller library and resolves its entry points only when no other living server of the same
 * library is counted in the shared record. The registry owns client connections, and Connect and
 * Disconnect drive the library for each one; initialisation happens lazily under the server lock
 * and is retried after a failure. Discovery runs on one worker thread at a time:
 * StartDiscoveryLocked records the strings and a fresh done event, RunDiscovery stores the result
 * and signals the event, and Discover waits, takes the result and clears the state so the next
 * discovery can start. The exit handler joins that worker, destroys the connections, terminates
 * the library and counts the server out of the record.
 */
#include "bidiserver/bidi_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bidiserver/bidi_connection.h"
#include "bidiserver/server_log.h"
#include "common/queued_lock.h"
#include "common/waits.h"
#include "platform/codepage.h"

namespace {

// Serialises first use, so only one caller ever runs the constructor.
QueuedLock firstUse;
CBiDiServer* instance = nullptr;
// Stays true after DestroyAtExit clears instance, so a call during or after exit gets null rather
// than building a second server.
bool constructionBegun = false;
// Raw storage: the server is built by placement new and destroyed only by the explicit destructor
// call in DestroyAtExit.
alignas(CBiDiServer) unsigned char storage[sizeof(CBiDiServer)];

}  // namespace

CBiDiServer* CBiDiServer::GetInstance(const char16_t* libraryPath) {
  QueuedLockGuard hold(firstUse);
  if (instance == nullptr && !constructionBegun) {
    constructionBegun = true;
    // If the constructor throws, the flag is reset before rethrowing, so the next call tries
    // again.
    try {
      new (storage) CBiDiServer(libraryPath);
    } catch (...) {
      constructionBegun = false;
      throw;
    }
    // The exit handler is registered, and the instance published, only after construction
    // succeeded.
    std::atexit(DestroyAtExit);
    instance = reinterpret_cast<CBiDiServer*>(storage);
  }
  return instance;
}

void CBiDiServer::DestroyAtExit() {
  CBiDiServer* server = instance;
  if (server == nullptr) return;
  server->~CBiDiServer();  // its connections still reach it while it goes
  instance = nullptr;
}

CBiDiServer::CBiDiServer(const char16_t* libraryPath)
    : share_(CBiDiShare::kServerBaseName, libraryPath),
      instanceMutex_(CBiDiShare::kInstanceMutexName) {
  // Held for the whole constructor, so the live-count check and AddInstance happen as one step
  // with respect to every other holder of this mutex; two servers starting together cannot both
  // see a count of 0.
  AutoLock hold(instanceMutex_);
  if (libraryPath != nullptr && !share_.Error().empty()) {
    LogError("cannot open the shared instance record: " + share_.Error());
  } else if (libraryPath != nullptr && !instanceMutex_.valid()) {
    LogError("cannot open the instance mutex: " + instanceMutex_.error());
  } else if (share_.LiveInstanceCount() == 0 && libraryPath != nullptr) {
    const std::string path = platform::WideToUtf8(libraryPath);
    std::string error;
    module_ = platform::SharedLibrary::Load(path, &error);
    if (!module_) LogError("cannot load the controller library: " + error);
    std::string missing;
    // Given a null module, this returns null, so a failed load also leaves entryPoints_ null.
    entryPoints_ = ResolveEntryPoints(module_.get(), &missing);
    if (module_ && !entryPoints_) {
      LogError("the controller library " + path + " lacks the entry point " + missing);
    }
  } else if (libraryPath != nullptr) {
    LogInfo("another server already serves the libraries named like " +
            platform::WideToUtf8(libraryPath) + "; leaving");
  }
  // Counts this server in whatever happened above, so the destructor's RemoveInstance always
  // balances it.
  share_.AddInstance();
}

CBiDiServer::~CBiDiServer() {
  AutoLock hold(instanceMutex_);
  {
    // The worker is moved out under the server lock but joined outside it, because RunDiscovery
    // takes the server lock itself and would block forever if the join held it.
    std::unique_ptr<platform::Thread> worker;
    {
      AutoLock holdServer(serverLock_);
      worker = std::move(discoveryWorker_);
    }
    if (worker) WaitThreadExit(*worker);
    discoveryDone_.reset();
    discoveryResult_.reset();
  }
  if (initialized_) {
    // Connections are moved out under the lock and destroyed after the lock is released but before
    // Terminate, while the library is still initialised.
    std::vector<std::unique_ptr<CBiDiConnection>> connections;
    {
      AutoLock holdServer(serverLock_);
      connections = std::move(registry_);
      registry_.clear();
    }
    connections.clear();  // each one disconnects from the controller
    entryPoints_->Terminate(&libraryContext_);
    initialized_ = false;
  }
  // The entry point table is dropped before the module that its pointers point into is unloaded.
  entryPoints_.reset();
  module_.reset();
  share_.RemoveInstance();
}

// Calls Initialize only while entry points exist and no call has yet succeeded; a negative status
// leaves initialized_ false, so the next caller tries again. Without entry points this returns
// false.
bool CBiDiServer::EnsureInitialized() {
  AutoLock hold(serverLock_);
  if (entryPoints_ && !initialized_) {
    const int64_t status = entryPoints_->Initialize(&libraryContext_);
    initialized_ = Succeeded(status);
    if (!initialized_) {
      LogWarning("ZQServerInitialize failed with status " + std::to_string(status) +
                 "; the next connection or discovery tries again");
    }
  }
  return initialized_;
}

int CBiDiServer::Connect(CBiDiConnection& connection) {
  // Called before the turn is taken; its result decides below whether the turn actually calls the
  // library.
  const bool initialized = EnsureInitialized();
  // The worker and a PPD fetch may both want the connection: one connect is made, and the
  // other caller takes its outcome.
  switch (connection.TakeConnectTurn()) {
    case CBiDiConnection::ConnectTurn::kDecided:
      return 0;  // connected or failed before: callers test for connected first
    case CBiDiConnection::ConnectTurn::kWaitedForAnother:
      return connection.state() == CBiDiConnection::kConnected ? 1 : 0;
    case CBiDiConnection::ConnectTurn::kYourTurn:
      break;
  }
  int connected = 0;
  if (initialized) {  // otherwise a later request tries again
    const std::u16string& address = connection.controllerAddress();
    connected =
        Succeeded(entryPoints_->Connect(&libraryContext_, address.c_str(), connection.block()));
    // Passes the block on success and null on failure.
    connection.SetConnected(connected ? connection.block() : nullptr);
  }
  // Reached on every path that took the turn, including an uninitialised library, so a waiting
  // caller always gets an outcome to read.
  connection.EndConnectTurn();
  return connected;
}

int CBiDiServer::Disconnect(CBiDiConnection* connection) {
  if (connection == nullptr) return 0;
  const CBiDiConnection::State state = connection->state();
  // The library is told only when the connection is connected and this server has entry points.
  if (state == CBiDiConnection::kConnected && entryPoints_) {
    entryPoints_->Disconnect(&libraryContext_, connection->block());
  }
  // Drained whatever the state, even when the connection never connected.
  connection->DrainQueue();
  if (state != CBiDiConnection::kNotConnected) connection->SetDisconnected();
  return 1;
}

CBiDiConnection* CBiDiServer::AddConnection(std::unique_ptr<CBiDiConnection> connection) {
  AutoLock hold(serverLock_);
  registry_.push_back(std::move(connection));
  return registry_.back().get();
}

std::unique_ptr<CBiDiConnection> CBiDiServer::RemoveConnection(CBiDiConnection* connection) {
  AutoLock hold(serverLock_);
  auto found = std::find_if(registry_.begin(), registry_.end(),
                            [connection](const auto& entry) { return entry.get() == connection; });
  // A second removal of the same pointer finds nothing and returns null.
  if (found == registry_.end()) return nullptr;
  std::unique_ptr<CBiDiConnection> removed = std::move(*found);
  registry_.erase(found);
  return removed;
}

size_t CBiDiServer::ConnectionCount() {
  AutoLock hold(serverLock_);
  return registry_.size();
}

int CBiDiServer::StartDiscovery(const OptionalText& first, const OptionalText& second,
                                int32_t number) {
  AutoLock hold(serverLock_);
  return StartDiscoveryLocked(first, second, number);
}

int CBiDiServer::StartDiscoveryLocked(const OptionalText& first, const OptionalText& second,
                                      int32_t number) {
  // A pending discovery is joined only when both strings match; the number is not compared. For
  // example, pending (A, null) with a request (A, null, 7) gives 1, and a request (A, B) gives 0.
  if (discoveryDone_) return first == discoveryFirst_ && second == discoverySecond_ ? 1 : 0;
  discoveryFirst_ = first;
  discoverySecond_ = second;
  discoveryNumber_ = number;
  discoveryResult_.reset();
  // A fresh event for each discovery lets Discover tell its own discovery from a later one by
  // comparing pointers.
  discoveryDone_ = std::make_shared<platform::Event>(true);
  // Started while the caller holds the server lock, so the worker's first step waits until that
  // lock is released.
  discoveryWorker_ = std::make_unique<platform::Thread>([this] { return RunDiscovery(); });
  return 1;
}

uint32_t CBiDiServer::RunDiscovery() {
  // The shared pointer keeps the event alive even after Discover resets discoveryDone_.
  std::shared_ptr<platform::Event> done;
  OptionalText first, second;
  int32_t number;
  {
    // Copies are taken under the lock; the library call itself runs without the lock.
    AutoLock hold(serverLock_);
    done = discoveryDone_;
    first = discoveryFirst_;
    second = discoverySecond_;
    number = discoveryNumber_;
  }
  if (EnsureInitialized()) {
    uint32_t byteCount = 0;
    char* data = nullptr;
    const int64_t status = entryPoints_->Discover(&libraryContext_, &byteCount, &data,
                                                  first ? first->c_str() : nullptr,
                                                  second ? second->c_str() : nullptr, number);
    if (Succeeded(status)) {
      AutoLock hold(serverLock_);
      // A result is stored when data came back, or when zero bytes came with null data, which
      // becomes an empty string. Null data with a nonzero count stores nothing, so Discover
      // reports failure.
      if (data != nullptr || byteCount == 0) {
        discoveryResult_.emplace(data != nullptr ? data : "", byteCount);
      }
      entryPoints_->FreeDiscover(&libraryContext_, &data);
    }
  }
  // Set on every path, failure included, so that waiters always wake.
  done->Set();
  return 0;
}

bool CBiDiServer::Discover(const OptionalText& first, const OptionalText& second, int32_t number,
                           std::string& bytes) {
  std::shared_ptr<platform::Event> done;
  {
    AutoLock hold(serverLock_);
    if (!StartDiscoveryLocked(first, second, number)) return false;
    done = discoveryDone_;
  }
  // Waits without the lock, so the worker can take it to store its result.
  done->Wait();
  AutoLock hold(serverLock_);
  if (discoveryDone_ != done) return false;  // another caller collected it
  const bool found = discoveryResult_.has_value();
  if (found) bytes = std::move(*discoveryResult_);
  discoveryResult_.reset();
  // Joined while the lock is held; this is safe because the worker has already signalled and takes
  // no lock after that.
  if (discoveryWorker_) WaitThreadExit(*discoveryWorker_);
  discoveryWorker_.reset();
  // Clearing the event lets the next StartDiscovery begin a new discovery.
  discoveryDone_.reset();
  return found;
}
