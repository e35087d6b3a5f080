/*
 * Keeps one client's link to a printer controller through the hosted library: the connect state,
 * the settings received, and a record of which operation bits supplied each key. Callers queue
 * operation masks through Request, WaitForSettings or WaitConnected. A single worker thread takes
 * the first unfinished operation, runs it with RunOperations, and marks done every queued
 * operation that its mask covers. Waiters sleep on a queued operation's event outside the lock,
 * then remove the requests it covered. A second thread makes the one PPD fetch into block_. All
 * shared fields are read and written under lock_, and every wait and join happens with the lock
 * released.
 */
#include "bidiserver/bidi_connection.h"

#include <algorithm>

#include "bidiserver/bidi_server.h"
#include "bidiserver/data_handlers.h"
#include "bidiserver/operation_worker.h"
#include "common/waits.h"

// A null path or address becomes an empty string. A null attribute name leaves attributeName_
// unset, so attributeName() returns null rather than an empty string.
CBiDiConnection::CBiDiConnection(const char16_t* settingsPath, const char16_t* controllerAddress,
                                 const char16_t* attributeName)
    : settingsPath_(settingsPath ? settingsPath : u""),
      controllerAddress_(controllerAddress ? controllerAddress : u"") {
  // Copied as text: a client's name is never a format template.
  if (attributeName != nullptr) attributeName_ = attributeName;
  Reset();
}

CBiDiConnection::~CBiDiConnection() {
  // Requests limited to the connect, configuration, e-mail and defaults bits are dropped;
  // attribute requests still run before the worker ends.
  std::unique_ptr<platform::Thread> worker;
  {
    AutoLock hold(lock_);
    // Any operation with a bit above the low four (mask & ~15u) is kept, so the worker still runs
    // it before it sees stop_.
    std::erase_if(queue_, [](const std::shared_ptr<CBiDiOperation>& operation) {
      if (operation && (operation->mask() & ~15u) != 0) return false;
      if (operation) operation->done().Set();  // no waiter may sleep on a dropped request
      return true;
    });
    if (worker_) {
      stop_ = true;
      wake_.Set();
    }
    // The worker is moved out and joined after the lock is released, because RunWorker takes lock_
    // on every pass and could not finish otherwise.
    worker = std::move(worker_);
  }
  if (worker) WaitThreadExit(*worker);
  worker.reset();
  // The fetch still uses the block: the library may not see it disconnected before.
  std::unique_ptr<platform::Thread> ppdWorker;
  {
    AutoLock hold(lock_);
    ppdWorker = std::move(ppdWorker_);
  }
  if (ppdWorker) WaitThreadExit(*ppdWorker);
  // Disconnect is asked for only when the state is kConnected; a failed or never-made connect has
  // nothing to undo.
  if (state() == kConnected) CBiDiServer::GetInstance()->Disconnect(this);
}

CBiDiConnection::State CBiDiConnection::state() {
  AutoLock hold(lock_);
  return state_;
}

// Only one thread at a time gets kYourTurn. Later callers copy the shared event under the lock and
// wait on it outside. The copy keeps the event alive even after EndConnectTurn drops connecting_.
CBiDiConnection::ConnectTurn CBiDiConnection::TakeConnectTurn() {
  std::shared_ptr<platform::Event> inFlight;
  {
    AutoLock hold(lock_);
    if (!connecting_) {
      if (state_ != kNotConnected) return ConnectTurn::kDecided;
      connecting_ = std::make_shared<platform::Event>(true);
      return ConnectTurn::kYourTurn;
    }
    inFlight = connecting_;
  }
  inFlight->Wait();
  return ConnectTurn::kWaitedForAnother;
}

// Setting the event wakes every waiter, and dropping it lets the next TakeConnectTurn decide from
// state_. It does nothing when no turn is in flight.
void CBiDiConnection::EndConnectTurn() {
  AutoLock hold(lock_);
  if (!connecting_) return;
  connecting_->Set();
  connecting_.reset();
}

void CBiDiConnection::SetConnected(const ZQConnectionBlock* block) {
  AutoLock hold(lock_);
  // A block other than this connection's own block_ is ignored, and so is a second report once
  // connected. A null block records kConnectFailed.
  if (state_ == kConnected || (block != nullptr && block != &block_)) return;
  state_ = block != nullptr ? kConnected : kConnectFailed;
  if (block != nullptr) ResetLocked();
}

void CBiDiConnection::Reset() {
  AutoLock hold(lock_);
  ResetLocked();
}

void CBiDiConnection::ResetLocked() {
  received_.Clear();
  keySources_.clear();
  doneMask_ = 0;
}

void CBiDiConnection::SetDisconnected() {
  AutoLock hold(lock_);
  state_ = kNotConnected;
}

// Source bits accumulate per key: a key supplied first under bits 2 and later under 8 holds 10, so
// Collect(8) and Collect(2) both return it. Entries with a none key or without a setting get no
// source.
void CBiDiConnection::Merge(const KVCache& settings, uint32_t bits) {
  AutoLock hold(lock_);
  for (const auto& [key, entry] : settings) {
    if (!key.IsNone() && entry.setting) keySources_[key] |= bits;
  }
  received_.Merge(settings, false);
  doneMask_ |= bits;
}

void CBiDiConnection::Collect(uint32_t mask, KVCache& out) {
  AutoLock hold(lock_);
  // Keys that have no recorded source are never collected, even though they are in received_.
  for (const auto& [key, entry] : received_) {
    auto sources = keySources_.find(key);
    if (sources != keySources_.end() && (sources->second & mask) != 0) {
      out.Put(entry.setting.get(), false);
    }
  }
}

uint32_t CBiDiConnection::DoneMask() {
  AutoLock hold(lock_);
  return doneMask_;
}

void CBiDiConnection::QueueLocked(uint32_t mask) {
  if (mask != 0) queue_.push_back(std::make_shared<CBiDiOperation>(mask));
  // The wake is set even for mask 0, so a sleeping worker checks the queue and stop_ again.
  wake_.Set();
}

void CBiDiConnection::StartWorker() {
  AutoLock hold(lock_);
  // Nothing happens while a worker is still active or after the destructor has set stop_. A
  // finished worker is replaced by a new thread.
  if (worker_ && worker_->ExitCode() == platform::kStillActive) return;
  if (stop_) return;
  worker_ = std::make_unique<platform::Thread>([this] { return RunWorker(); });
}

void CBiDiConnection::Request(uint32_t mask) {
  {
    AutoLock hold(lock_);
    // Any overlap with the done bits rejects the whole mask. For example, with doneMask_ 1, a
    // request for 3 is not queued even though bit 2 is not done yet.
    if (mask == 0 || (mask & doneMask_) != 0) return;
    QueueLocked(mask);
  }
  // StartWorker is called after the lock block ends because it takes lock_ itself.
  StartWorker();
}

std::shared_ptr<CBiDiOperation> CBiDiConnection::FirstPendingLocked() {
  for (const auto& operation : queue_) {
    if (operation && !operation->done().IsSet()) return operation;
  }
  return nullptr;
}

uint32_t CBiDiConnection::RunWorker() {
  for (;;) {
    uint32_t mask = 0;
    {
      AutoLock hold(lock_);
      if (auto pending = FirstPendingLocked()) mask = pending->mask();
      if (mask == 0 && stop_) return 0;
    }
    if (mask == 0) {
      wake_.Wait();
      continue;
    }
    // The operations run without the lock held. Every queued operation whose mask lies inside the
    // one just run is then marked done. For example, running 6 completes requests for 2, 4 and 6
    // but not one for 3.
    RunOperations(*CBiDiServer::GetInstance(), *this, mask, DoneMask());
    AutoLock hold(lock_);
    for (const auto& operation : queue_) {
      if (operation && (mask & operation->mask()) == operation->mask()) operation->done().Set();
    }
  }
}

bool CBiDiConnection::WaitFor(uint32_t mask) {
  auto allDone = [&] {
    AutoLock hold(lock_);
    // A zero mask never counts as done.
    return mask != 0 && (doneMask_ & mask) == mask;
  };
  if (allDone()) return true;
  for (;;) {
    std::shared_ptr<CBiDiOperation> first;
    {
      AutoLock hold(lock_);
      for (const auto& operation : queue_) {
        if (operation) {
          first = operation;
          break;
        }
      }
    }
    // The waiter blocks on the first queued operation even when its mask differs from `mask`. Then
    // it drops the requests that operation covered and checks again, so an empty queue with bits
    // still missing ends in false.
    if (!first) return false;
    first->done().Wait();
    RemoveCovered(first->mask());
    if (allDone()) return true;
  }
}

bool CBiDiConnection::WaitConnected() {
  // The connect bit is queued directly, bypassing Request's overlap rule; the result also needs
  // the state to be kConnected, since a failed connect still completes the operation.
  if ((DoneMask() & BiDiOpConnect) == 0) {
    {
      AutoLock hold(lock_);
      QueueLocked(BiDiOpConnect);
    }
    StartWorker();
  }
  return WaitFor(BiDiOpConnect) && state() == kConnected;
}

bool CBiDiConnection::WaitForSettings(uint32_t mask) {
  bool queued = false;
  {
    AutoLock hold(lock_);
    if (mask != 0 && (mask & doneMask_) == 0) {
      QueueLocked(mask);
      queued = true;
    }
  }
  if (queued) StartWorker();
  return WaitFor(mask);
}

void CBiDiConnection::RemoveCovered(uint32_t bits) {
  AutoLock hold(lock_);
  std::erase_if(queue_, [bits](const std::shared_ptr<CBiDiOperation>& operation) {
    return !operation || (operation->mask() & ~bits) == 0;
  });
}

void CBiDiConnection::DrainQueue() {
  for (;;) {
    std::shared_ptr<CBiDiOperation> first;
    {
      AutoLock hold(lock_);
      if (queue_.empty()) return;
      first = queue_.front();
    }
    // Null entries are skipped here but are removed together with the finished ones.
    if (first) first->done().Wait();
    AutoLock hold(lock_);
    std::erase_if(queue_, [](const std::shared_ptr<CBiDiOperation>& operation) {
      return !operation || operation->done().IsSet();
    });
  }
}

int CBiDiConnection::StartPPD(const std::u16string& path) {
  {
    AutoLock hold(lock_);
    // A fetch already started means no second connect is attempted; a different path yields 0.
    if (ppdWorker_) return path == ppdPath_ ? 1 : 0;
  }
  if (!ConnectHandler(*CBiDiServer::GetInstance(), *this)) return 0;
  AutoLock hold(lock_);
  if (ppdWorker_) return path == ppdPath_ ? 1 : 0;  // another caller started it meanwhile
  ppdPath_ = path;
  // The done event exists before the thread starts, so a WaitPPD right after a successful start
  // always finds something to wait on.
  ppdDone_ = std::make_unique<platform::Event>(true);
  ppdWorker_ = std::make_unique<platform::Thread>([this] { return RunPPDWorker(); });
  return 1;
}

uint32_t CBiDiConnection::RunPPDWorker() {
  CBiDiServer* server = CBiDiServer::GetInstance();
  std::u16string path;
  {
    AutoLock hold(lock_);
    path = ppdPath_;
  }
  // The library call runs without the lock and writes into block_; only its status is stored,
  // under the lock.
  const int64_t status =
      server->EntryPoints()->GetPPD(server->LibraryContext(), &block_, path.c_str());
  AutoLock hold(lock_);
  ppdFailed_ = !Succeeded(status);
  ppdDone_->Set();
  return 0;
}

int CBiDiConnection::WaitPPD() {
  platform::Event* done;
  {
    AutoLock hold(lock_);
    done = ppdDone_.get();
  }
  // A connection whose fetch never started returns 0 at once instead of waiting.
  if (done == nullptr) return 0;
  done->Wait();
  AutoLock hold(lock_);
  return ppdFailed_ ? 0 : 1;
}
