#include "common/queued_lock.h"

// Each node's events exist before the node joins the queue, so neither neighbour ever waits
// on an event that is not there yet. A neighbour sets them through its own reference: the
// setter may still be inside Set when the sleeper has woken and its frame is gone.

QueuedLockNode* QueuedLock::Enqueue(QueuedLockNode& node) {
  node.lock_ = this;
  node.next_.store(nullptr, std::memory_order_relaxed);
  node.signals_ = std::make_shared<QueuedLockNode::Signals>();
  return tail_.exchange(&node, std::memory_order_acq_rel);
}

void QueuedLock::LinkBehind(QueuedLockNode& predecessor, QueuedLockNode& node) {
  // The predecessor cannot leave Release before `link` is set, so it is alive here.
  const std::shared_ptr<QueuedLockNode::Signals> signals = predecessor.signals_;
  predecessor.next_.store(&node, std::memory_order_release);
  signals->link.Set();
}

void QueuedLock::WaitForTurn(QueuedLockNode& node) { node.signals_->wait.Wait(); }

void QueuedLock::Acquire(QueuedLockNode& node) {
  QueuedLockNode* predecessor = Enqueue(node);
  if (!predecessor) return;
  LinkBehind(*predecessor, node);
  WaitForTurn(node);
}

void QueuedLock::Release(QueuedLockNode& node) {
  if (!node.signals_) return;  // the node holds nothing
  QueuedLockNode* expected = &node;
  if (!tail_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
    // A successor swapped itself in; it may not have stored itself in `next` yet.
    node.signals_->link.Wait();
    QueuedLockNode* successor = node.next_.load(std::memory_order_acquire);
    // The successor sleeps until this Set, so it is alive while its reference is taken.
    const std::shared_ptr<QueuedLockNode::Signals> signals = successor->signals_;
    signals->wait.Set();
  }
  node.signals_.reset();
}
