// One client's link to one printer controller: its connection state towards the hosted
// library, the operations done so far, the request queue with its worker, and the one PPD
// fetch.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bidiserver/bidi_operation.h"
#include "bidiserver/zqapi.h"
#include "common/auto_mutex.h"
#include "model/kv_cache.h"
#include "model/soup_slot_id.h"
#include "platform/event.h"
#include "platform/thread.h"

class CBiDiConnection {
 public:
  enum State : int32_t { kNotConnected = 0, kConnectFailed = 1, kConnected = 2 };

  // Any of the strings may be null: the path and address then become empty.
  CBiDiConnection(const char16_t* settingsPath, const char16_t* controllerAddress,
                  const char16_t* attributeName);
  // Stops the worker, disconnects from the controller and waits for the PPD fetch.
  virtual ~CBiDiConnection();
  CBiDiConnection(const CBiDiConnection&) = delete;
  CBiDiConnection& operator=(const CBiDiConnection&) = delete;

  const std::u16string& settingsPath() const { return settingsPath_; }
  const std::u16string& controllerAddress() const { return controllerAddress_; }
  // Null when the client gave none.
  const char16_t* attributeName() const {
    return attributeName_ ? attributeName_->c_str() : nullptr;
  }
  ZQConnectionBlock* block() { return &block_; }
  AutoMutex& lock() { return lock_; }

  State state();
  // Who makes the one connect in flight: the caller (kYourTurn, to be ended with
  // EndConnectTurn after SetConnected), nobody because the state is already decided, or
  // another thread, whose outcome the caller has waited for.
  enum class ConnectTurn { kYourTurn, kDecided, kWaitedForAnother };
  ConnectTurn TakeConnectTurn();
  void EndConnectTurn();
  // The outcome of a connect: the own block for success, null for failure. A connection
  // that is connected stays so; a successful connect forgets everything received before.
  void SetConnected(const ZQConnectionBlock* block);
  // Forgets everything received.
  void Reset();
  // Called by Disconnect: back to not connected after a connect or a failed one.
  void SetDisconnected();
  // Takes in the settings that the operations of `bits` converted (each replaces the one
  // of its key), remembers which operations supplied each key, and marks `bits` done.
  void Merge(const KVCache& settings, uint32_t bits);
  // Puts into `out` every received setting that an operation of `mask` supplied.
  void Collect(uint32_t mask, KVCache& out);
  uint32_t DoneMask();

  // Queues `mask` without waiting, unless it is 0 or shares a bit with what is done.
  void Request(uint32_t mask);
  // Waits until the connection is connected or has failed to; true when connected.
  bool WaitConnected();
  // Waits for queued requests until every bit of `mask` is done; false when the queue runs
  // dry first.
  bool WaitFor(uint32_t mask);
  // Queues `mask` unless part of it is done, then waits for all of it.
  bool WaitForSettings(uint32_t mask);
  // Removes every queued request whose mask lies within `bits`.
  void RemoveCovered(uint32_t bits);
  // Waits for every queued request in turn and removes the finished ones.
  void DrainQueue();

  // Starts the one PPD fetch of this connection into `path`: 1 when started now or before
  // with the same path, 0 otherwise or when the connection cannot be made.
  int StartPPD(const std::u16string& path);
  // After a successful start: waits for the fetch; 1 when the library reported success.
  int WaitPPD();

 private:
  // Under the lock.
  void ResetLocked();
  void QueueLocked(uint32_t mask);
  void StartWorker();
  uint32_t RunWorker();
  uint32_t RunPPDWorker();
  std::shared_ptr<CBiDiOperation> FirstPendingLocked();

  AutoMutex lock_;
  ZQConnectionBlock block_{};
  State state_ = kNotConnected;
  std::shared_ptr<platform::Event> connecting_;  // set when the connect in flight ends
  KVCache received_;
  uint32_t doneMask_ = 0;
  std::map<SoupSlotID, uint32_t> keySources_;
  std::vector<std::shared_ptr<CBiDiOperation>> queue_;
  std::unique_ptr<platform::Thread> worker_;
  std::u16string settingsPath_;
  std::u16string controllerAddress_;
  std::optional<std::u16string> attributeName_;
  platform::Event wake_{false};
  bool stop_ = false;
  std::unique_ptr<platform::Thread> ppdWorker_;
  std::unique_ptr<platform::Event> ppdDone_;
  std::u16string ppdPath_;
  bool ppdFailed_ = false;
};
