// A first-come-first-served lock whose waiters queue on their own stacks and are handed the
// lock in arrival order. A static QueuedLock needs no constructor to run (constant
// initialisation), so it can guard the lazy construction of process-wide singletons.
#pragma once

#include <atomic>
#include <memory>

#include "platform/event.h"

class QueuedLock;

// One waiter's place in the queue; lives in the acquiring call's frame from Acquire to
// Release.
class QueuedLockNode {
 public:
  QueuedLockNode() = default;
  QueuedLockNode(const QueuedLockNode&) = delete;
  QueuedLockNode& operator=(const QueuedLockNode&) = delete;

 private:
  friend class QueuedLock;

  // The events a neighbour sets. Shared, so that a neighbour still inside Set keeps them
  // alive after this node's owner has woken and left.
  struct Signals {
    platform::Event wait{false};  // set by the predecessor when it hands over
    platform::Event link{true};   // set by the successor once it has stored itself in next
  };

  QueuedLock* lock_ = nullptr;
  std::atomic<QueuedLockNode*> next_{nullptr};
  std::shared_ptr<Signals> signals_;
};

class QueuedLock {
 public:
  constexpr QueuedLock() = default;
  QueuedLock(const QueuedLock&) = delete;
  QueuedLock& operator=(const QueuedLock&) = delete;

  // Returns when `node` holds the lock; waits without time limit behind earlier arrivals.
  void Acquire(QueuedLockNode& node);
  // Releases the lock held through `node` and hands it to the next arrival, if any.
  void Release(QueuedLockNode& node);

 private:
  friend struct QueuedLockTestAccess;

  // The steps of Acquire: join the queue (returns the predecessor, null when the lock was
  // free), tell the predecessor where the node is, sleep until handed the lock.
  QueuedLockNode* Enqueue(QueuedLockNode& node);
  static void LinkBehind(QueuedLockNode& predecessor, QueuedLockNode& node);
  static void WaitForTurn(QueuedLockNode& node);

  std::atomic<QueuedLockNode*> tail_{nullptr};
};

// Holds a QueuedLock for its own lifetime, with the node in its own frame.
class QueuedLockGuard {
 public:
  explicit QueuedLockGuard(QueuedLock& lock) : lock_(lock) { lock_.Acquire(node_); }
  ~QueuedLockGuard() { lock_.Release(node_); }
  QueuedLockGuard(const QueuedLockGuard&) = delete;
  QueuedLockGuard& operator=(const QueuedLockGuard&) = delete;

 private:
  QueuedLock& lock_;
  QueuedLockNode node_;
};
