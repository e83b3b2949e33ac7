#include "Platform/Dispatch/Detail/Runtime.h"

#include <chrono>
#include <exception>
#include <string>

namespace dispatch::detail {

// Serial and concurrent queues, and the frames of the queues a thread runs.

namespace {

__attribute__((tls_model("initial-exec"))) thread_local Frame* innermost = nullptr;

}  // namespace

// Runs a block submitted with `async`: an exception must not escape a queue's thread.
void runGuarded(Block& block, const DispatchQueue& queue) noexcept {
  try {
    block();
  } catch (const std::exception& error) {
    fatal("uncaught exception on queue " + queue.label() + ": " + error.what());
  } catch (...) {
    fatal("uncaught exception on queue " + queue.label() + ": unknown exception");
  }
}

Frame::Frame(DispatchQueue* q) noexcept : queue(q), outer(innermost) { innermost = this; }
Frame::~Frame() { innermost = outer; }

Frame* innermostFrame() noexcept { return innermost; }

bool threadRuns(const DispatchQueue* queue) noexcept {
  for (Frame* frame = innermost; frame != nullptr; frame = frame->outer) {
    if (frame->queue == queue) return true;
  }
  return false;
}

QueueImpl::QueueImpl(DispatchQueue& owner) : owner_(owner) {
  if (owner.kind() == DispatchQueue::Kind::concurrent) concurrent_ = std::make_unique<ConcurrentState>();
}

QueueImpl::~QueueImpl() = default;

void QueueImpl::submit(Block&& block, bool barrier) {
  switch (owner_.kind()) {
    case DispatchQueue::Kind::main:
      MainState::shared().push(Item{std::move(block), nullptr});
      return;
    case DispatchQueue::Kind::global:
      WorkerPool::shared().submitGlobal(this, std::move(block));
      return;
    case DispatchQueue::Kind::serial: {
      Node* node = NodeCache::allocate();
      node->item.block = std::move(block);
      if (append(node)) WorkerPool::shared().scheduleDrain(this);
      return;
    }
    case DispatchQueue::Kind::concurrent: {
      std::lock_guard<std::mutex> lock(concurrent_->mutex);
      concurrent_->waiting.push(ConcurrentState::Entry{std::move(block), nullptr, barrier});
      startWaiting();
      return;
    }
  }
}

void QueueImpl::submitTimed(Node* node) {
  node->timerQueue = nullptr;
  node->timerItem = nullptr;
  if (owner_.kind() == DispatchQueue::Kind::serial) {
    if (append(node)) WorkerPool::shared().scheduleDrain(this);
    return;
  }
  Block block = std::move(node->item.block);
  NodeCache::recycle(node);
  submit(std::move(block));
}

void QueueImpl::startWaiting() {
  ConcurrentState& state = *concurrent_;
  while (!state.waiting.empty() && !state.barrierRunning) {
    // A barrier waits for everything before it; what comes after a barrier waits for the barrier.
    if (state.waiting.front().barrier) {
      if (state.running > 0) return;
      state.barrierRunning = true;
    }
    ConcurrentState::Entry entry = state.waiting.pop();
    ++state.running;
    if (entry.waiter != nullptr) {
      entry.waiter->signal();
    } else {
      WorkerPool::shared().submitGlobal(this, std::move(entry.block));
    }
  }
}

void QueueImpl::concurrentFinished() {
  ConcurrentState& state = *concurrent_;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    --state.running;
    state.barrierRunning = false;  // a barrier runs alone: if one ran, it was this one
    startWaiting();
    ended = state.orphaned && state.running == 0 && state.waiting.empty();
  }
  if (ended) delete &owner_;
}

// The tail word holds a node's address and, in its low bit, whether the queue is orphaned: the casts
// between the two are the point.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
bool QueueImpl::append(Node* node) {
  node->next.store(nullptr, std::memory_order_relaxed);
  std::uintptr_t previous = tail_.exchange(reinterpret_cast<std::uintptr_t>(node), std::memory_order_acq_rel);
  if (previous == 0) {
    head_ = node;  // the caller owns the queue now
    return true;
  }
  reinterpret_cast<Node*>(previous & ~kOrphaned)->next.store(node, std::memory_order_release);
  return false;
}

Node* QueueImpl::advance(Node* node) {
  Node* next = node->next.load(std::memory_order_acquire);
  if (next == nullptr) {
    std::uintptr_t expected = reinterpret_cast<std::uintptr_t>(node);
    if (tail_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel, std::memory_order_acquire)) {
      // Idle: a submitter may own the queue from here on, so nothing of it is touched any more.
      if (node->recycled) NodeCache::recycle(node);
      return nullptr;
    }
    if (expected == (reinterpret_cast<std::uintptr_t>(node) | kOrphaned)) {
      // The last block has run and nobody holds the queue: this owner ends it.
      if (node->recycled) NodeCache::recycle(node);
      delete &owner_;
      return nullptr;
    }
    // A submitter has swapped the tail but not yet linked its node.
    spinUntil([&] { return (next = node->next.load(std::memory_order_acquire)) != nullptr; });
  }
  if (node->recycled) NodeCache::recycle(node);
  return next;
}
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)

void QueueImpl::lastReferenceDropped() {
  if (concurrent_) {
    bool idle;
    {
      std::lock_guard<std::mutex> lock(concurrent_->mutex);
      concurrent_->orphaned = true;
      idle = concurrent_->running == 0 && concurrent_->waiting.empty();
    }
    if (idle) delete &owner_;
    return;
  }
  if (tail_.fetch_or(kOrphaned, std::memory_order_acq_rel) == 0) delete &owner_;
}

std::shared_ptr<DispatchQueue> QueueImpl::revive(DispatchQueue& queue) {
  // Only the queue's owner gets here (no reference is left to submit with), so the tail is stable. The
  // last reference may have gone without its deleter having marked the queue yet: wait for the mark, or
  // it would land after this revival and end the queue under the new reference.
  QueueImpl& impl = of(queue);
  if (impl.concurrent_) {
    // A block of the queue runs, so the queue cannot end meanwhile; wait for the mark as above.
    spinUntil([&] {
      std::lock_guard<std::mutex> lock(impl.concurrent_->mutex);
      if (!impl.concurrent_->orphaned) return false;
      impl.concurrent_->orphaned = false;
      return true;
    });
    return std::shared_ptr<DispatchQueue>(&queue, [](DispatchQueue* revived) { of(*revived).lastReferenceDropped(); });
  }
  spinUntil([&] { return (impl.tail_.load(std::memory_order_acquire) & kOrphaned) != 0; });
  impl.tail_.fetch_and(~kOrphaned, std::memory_order_acq_rel);
  return std::shared_ptr<DispatchQueue>(&queue, [](DispatchQueue* revived) { of(*revived).lastReferenceDropped(); });
}

void QueueImpl::runTask(Block& block) {
  if (concurrent_) {
    {
      Frame frame(&owner_);
      runGuarded(block, owner_);
      block.reset();
    }
    concurrentFinished();  // may end the queue
  } else if (block) {
    Frame frame(&owner_);
    runGuarded(block, owner_);
  } else {
    drain();
  }
}

void QueueImpl::drain() {
  Frame frame(&owner_);
  Node* node = head_;
  for (;;) {
    if (node->item.waiter != nullptr) {
      // A sync caller's turn: it runs its block and carries on from its node.
      node->item.waiter->signal();
      return;
    }
    runGuarded(node->item.block, owner_);
    node->item.block.reset();
    node = advance(node);
    if (node == nullptr) return;
  }
}

void QueueImpl::sync(const std::function<void()>& block) {
  switch (owner_.kind()) {
    case DispatchQueue::Kind::main: {
      if (isMainThread()) {
        Frame frame(&owner_);
        block();
        return;
      }
      SyncWaiter waiter;
      waiter.block = &block;
      MainState::shared().push(Item{Block{}, &waiter});
      waiter.wait();
      if (waiter.error) std::rethrow_exception(waiter.error);
      return;
    }
    case DispatchQueue::Kind::global: {
      Frame frame(&owner_);
      block();
      return;
    }
    case DispatchQueue::Kind::concurrent: {
      if (threadRuns(&owner_)) {
        // Inside one of the queue's blocks (a barrier included): waiting would never end.
        block();
        return;
      }
      SyncWaiter waiter;
      bool started;
      {
        std::lock_guard<std::mutex> lock(concurrent_->mutex);
        concurrent_->waiting.push(ConcurrentState::Entry{Block{}, &waiter, false});
        startWaiting();
        started = waiter.done;
      }
      if (!started) waiter.wait();
      struct Finish {
        QueueImpl* impl;
        ~Finish() { impl->concurrentFinished(); }
      } finish{this};
      Frame frame(&owner_);
      block();
      return;
    }
    case DispatchQueue::Kind::serial: {
      if (threadRuns(&owner_)) {
        block();
        return;
      }
      // Take a place in the queue's order and wait for it; then this thread owns the queue.
      SyncWaiter waiter;
      Node place;
      place.recycled = false;
      place.item.waiter = &waiter;
      if (!append(&place)) waiter.wait();
      struct Release {
        QueueImpl* impl;
        Node* place;
        ~Release() {
          // Ends the queue if the block let go of its last reference.
          if (Node* next = impl->advance(place)) {
            impl->head_ = next;
            WorkerPool::shared().scheduleDrain(impl);
          }
        }
      } release{this, &place};
      Frame frame(&owner_);
      block();
      return;
    }
  }
}

void QueueImpl::submitAfter(DispatchTime deadline, Block&& block, DispatchWorkItem* item) {
  // So far away that it never comes: the block cannot run.
  if (deadline.point >= DispatchTime::Clock::time_point::max() - std::chrono::hours(24 * 365 * 100)) return;
  Node* node = NodeCache::allocate();
  node->item.block = std::move(block);
  node->timerQueue = this;
  node->timerItem = item;
  if (owner_.kind() == DispatchQueue::Kind::serial || owner_.kind() == DispatchQueue::Kind::concurrent) {
    node->timerKeepAlive = owner_.shared_from_this();
  }
  TimerThread::shared().schedule(deadline, node);
}

}  // namespace dispatch::detail
