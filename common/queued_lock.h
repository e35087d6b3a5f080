// A first-come-first-served lock whose waiters queue on their own stacks and are handed the
// lock in arrival order. A static QueuedLock needs no constructor to run (constant
// initialisation), so it can guard the lazy construction of process-wide singletons.
#pragma once

#include <atomic>

#include "platform/event.h"

class QueuedLock;

// One waiter's place in the queue; lives in the acquiring call's frame from Acquire to
// Release and is not reused while queued.
struct QueuedLockNode {
  QueuedLock* lock = nullptr;
  std::atomic<QueuedLockNode*> next{nullptr};
  // The owner sleeps on `wait` until its predecessor hands over.
  platform::Event wait{false};
  // The successor sets `link` once it has stored itself in `next`.
  platform::Event link{true};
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
