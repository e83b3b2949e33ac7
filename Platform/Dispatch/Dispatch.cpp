#include "Platform/Dispatch/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Platform/Dispatch/Detail/Runtime.h"

namespace dispatch {
namespace detail {

void fatal(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {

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

__attribute__((tls_model("initial-exec"))) thread_local Frame* innermost = nullptr;

// The main queue's blocks, drained by the main loop.
struct MainState {
  std::mutex mutex;
  std::condition_variable condition;
  Ring<Item> items;
  bool stopRequested = false;
  // The other event loop the main thread sleeps in, if any: a new block wakes it.
  std::shared_ptr<MainLoopPump> pump;

  static MainState& shared() {
    static MainState* state = new MainState;  // never destroyed, like the main queue
    return *state;
  }
  void push(Item&& item) {
    std::shared_ptr<MainLoopPump> sleeper;
    {
      std::lock_guard<std::mutex> lock(mutex);
      items.push(std::move(item));
      condition.notify_one();
      if (pump) sleeper = pump;
    }
    if (sleeper) sleeper->wakeUp();
  }
  void wakeAll() {
    std::shared_ptr<MainLoopPump> sleeper;
    {
      std::lock_guard<std::mutex> lock(mutex);
      condition.notify_all();
      sleeper = pump;
    }
    if (sleeper) sleeper->wakeUp();
  }
};

// Nodes kept per thread: enough for bursts, small enough not to hoard memory. A thread that frees more
// than it submits (a queue drained on another thread than the one feeding it) passes batches of nodes
// through a shared depot to threads that submit more than they free.
constexpr int kCachedNodes = 256;
constexpr int kBatchNodes = 128;
constexpr int kDepotBatches = 64;

// Trivially destructible, so that reaching it costs no more than a thread-pointer offset; the
// thread's nodes are freed by `NodeCacheCleanup` when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local NodeCache nodeCache;

struct NodeCacheCleanup {
  ~NodeCacheCleanup() { NodeCache::clear(); }
};

struct NodeDepot {
  SpinLock lock;
  Node* batches[kDepotBatches] = {};
  int count = 0;

  static NodeDepot& shared() {
    static NodeDepot* depot = new NodeDepot;  // never destroyed: threads may end after static destruction
    return *depot;
  }
};

// Makes the calling thread free its cached nodes when it ends.
void registerCleanup(bool& registered) {
  if (registered) return;
  registered = true;
  thread_local NodeCacheCleanup cleanup;  // constructed once per thread, destroyed at its end
}

void deleteChain(Node* node) noexcept {
  while (node != nullptr) {
    Node* next = node->next.load(std::memory_order_relaxed);
    delete node;
    node = next;
  }
}

}  // namespace

Node* NodeCache::allocate() {
  NodeCache& cache = nodeCache;
  Node* node = cache.free_;
  if (node == nullptr) {
    if (cache.ended_) return new Node;
    registerCleanup(cache.registered_);
    NodeDepot& depot = NodeDepot::shared();
    depot.lock.lock();
    if (depot.count > 0) node = depot.batches[--depot.count];
    depot.lock.unlock();
    if (node == nullptr) return new Node;
    cache.count_ = kBatchNodes;
  }
  cache.free_ = node->next.load(std::memory_order_relaxed);
  --cache.count_;
  return node;
}

void NodeCache::recycle(Node* node) noexcept {
  NodeCache& cache = nodeCache;
  if (cache.ended_) {
    delete node;
    return;
  }
  registerCleanup(cache.registered_);
  node->next.store(cache.free_, std::memory_order_relaxed);
  cache.free_ = node;
  if (++cache.count_ < kCachedNodes + kBatchNodes) return;
  // Pass the older part of the list on as one batch.
  Node* last = cache.free_;
  for (int index = 1; index < kCachedNodes; ++index) last = last->next.load(std::memory_order_relaxed);
  Node* batch = last->next.load(std::memory_order_relaxed);
  last->next.store(nullptr, std::memory_order_relaxed);
  cache.count_ = kCachedNodes;
  NodeDepot& depot = NodeDepot::shared();
  depot.lock.lock();
  bool kept = depot.count < kDepotBatches;
  if (kept) depot.batches[depot.count++] = batch;
  depot.lock.unlock();
  if (!kept) deleteChain(batch);
}

void NodeCache::clear() noexcept {
  NodeCache& cache = nodeCache;
  deleteChain(cache.free_);
  cache.free_ = nullptr;
  cache.count_ = 0;
  cache.ended_ = true;  // blocks submitted later in this thread's exit free their nodes at once
}

std::size_t mainRingCapacityForTesting() {
  MainState& state = MainState::shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.items.capacity();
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

// ----- timers ---------------------------------------------------------------------------------------

TimerThread& TimerThread::shared() {
  static TimerThread* timers = new TimerThread;  // never destroyed, like the pool
  return *timers;
}

TimerThread::TimerThread() {
  std::thread([this] { loop(); }).detach();
}

void TimerThread::siftUp(std::size_t index) {
  Entry entry = heap_[index];
  while (index > 0) {
    std::size_t parent = (index - 1) / 2;
    if (!earlier(entry, heap_[parent])) break;
    place(index, heap_[parent]);
    index = parent;
  }
  place(index, entry);
}

void TimerThread::siftDown(std::size_t index) {
  Entry entry = heap_[index];
  std::size_t size = heap_.size();
  for (;;) {
    std::size_t child = 2 * index + 1;
    if (child >= size) break;
    if (child + 1 < size && earlier(heap_[child + 1], heap_[child])) ++child;
    if (!earlier(heap_[child], entry)) break;
    place(index, heap_[child]);
    index = child;
  }
  place(index, entry);
}

Node* TimerThread::removeAt(std::size_t index) {
  Node* node = heap_[index].node;
  Entry last = heap_.back();
  heap_.pop_back();
  if (index < heap_.size()) {
    place(index, last);
    if (index > 0 && earlier(last, heap_[(index - 1) / 2])) {
      siftUp(index);
    } else {
      siftDown(index);
    }
  }
  // Memory follows the live deadlines: a heap that was large gives most of it back.
  if (heap_.capacity() > 1024 && heap_.size() < heap_.capacity() / 8) heap_.shrink_to_fit();
  return node;
}

void TimerThread::noteEarliest() {
  Clock::time_point earliest = heap_.empty() ? Clock::time_point::max() : heap_.front().deadline;
  earliest_.store(earliest.time_since_epoch().count(), std::memory_order_relaxed);
}

void TimerThread::schedule(DispatchTime deadline, Node* node) {
  std::vector<Node*> garbage;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node->timerItem != nullptr && node->timerItem->timerNode_.load(std::memory_order_relaxed) == nullptr) {
      node->timerItem->timerNode_.store(node, std::memory_order_release);
    }
    heap_.push_back(Entry{deadline.point, sequence_++, node});
    siftUp(heap_.size() - 1);
    if (heap_.front().node == node) {
      noteEarliest();
      Clock::time_point now = Clock::now();
      if (deadline.point <= now) {
        releaseDueLocked(now, garbage);
      } else {
        wake = deadline.point < waitingUntil_;
      }
    }
  }
  if (wake) condition_.notify_one();
  dispose(garbage);
}

void TimerThread::cancel(DispatchWorkItem& item) {
  Node* node = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    node = item.timerNode_.exchange(nullptr, std::memory_order_acq_rel);
    if (node == nullptr) return;
    removeAt(node->heapIndex);
    noteEarliest();
  }
  std::vector<Node*> garbage{node};
  dispose(garbage);
}

void TimerThread::releaseDue() {
  Clock::time_point now = Clock::now();
  if (now.time_since_epoch().count() < earliest_.load(std::memory_order_relaxed)) return;
  std::vector<Node*> garbage;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    releaseDueLocked(now, garbage);
  }
  dispose(garbage);
}

void TimerThread::releaseDueLocked(Clock::time_point now, std::vector<Node*>& garbage) {
  // Submitting under the lock keeps deadline order when two threads release at once.
  while (!heap_.empty() && heap_.front().deadline <= now) {
    Node* node = removeAt(0);
    DispatchWorkItem* item = node->timerItem;
    if (item != nullptr && item->timerNode_.load(std::memory_order_relaxed) == node) {
      item->timerNode_.store(nullptr, std::memory_order_relaxed);
    }
    if (item != nullptr && item->isCancelled()) {
      garbage.push_back(node);
      continue;
    }
    // Once the block is in its queue, the queue keeps itself alive for it: letting go of the reference
    // here ends nothing but an idle queue (no block of ours runs in its destruction).
    std::shared_ptr<DispatchQueue> keepAlive = std::move(node->timerKeepAlive);
    node->timerQueue->submitTimed(node);
  }
  noteEarliest();
}

void TimerThread::dispose(std::vector<Node*>& garbage) noexcept {
  for (Node* node : garbage) {
    node->item.block.reset();
    node->timerKeepAlive.reset();
    node->timerQueue = nullptr;
    node->timerItem = nullptr;
    NodeCache::recycle(node);
  }
  garbage.clear();
}

void TimerThread::loop() {
  std::vector<Node*> garbage;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Clock::time_point now = Clock::now();
    if (heap_.empty() || heap_.front().deadline > now) {
      waitingUntil_ = heap_.empty() ? Clock::time_point::max() : heap_.front().deadline;
      if (heap_.empty()) {
        condition_.wait(lock);
      } else {
        condition_.wait_until(lock, waitingUntil_);
      }
      waitingUntil_ = Clock::time_point::min();
      continue;
    }
    releaseDueLocked(now, garbage);
    if (!garbage.empty()) {
      lock.unlock();
      dispose(garbage);
      lock.lock();
    }
  }
}

std::size_t TimerThread::pendingForTesting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return heap_.size();
}

// ----- queues ---------------------------------------------------------------------------------------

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
    for (int spins = 0; (next = node->next.load(std::memory_order_acquire)) == nullptr; ++spins) {
      if (spins < 64) {
        cpuRelax();
      } else {
        std::this_thread::yield();
      }
    }
  }
  if (node->recycled) NodeCache::recycle(node);
  return next;
}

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
    for (int spins = 0;; ++spins) {
      {
        std::lock_guard<std::mutex> lock(impl.concurrent_->mutex);
        if (impl.concurrent_->orphaned) {
          impl.concurrent_->orphaned = false;
          break;
        }
      }
      std::this_thread::yield();
    }
    return std::shared_ptr<DispatchQueue>(&queue, [](DispatchQueue* revived) { of(*revived).lastReferenceDropped(); });
  }
  for (int spins = 0; (impl.tail_.load(std::memory_order_acquire) & kOrphaned) == 0; ++spins) {
    if (spins < 64) {
      cpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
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

// ----- main loop ------------------------------------------------------------------------------------

namespace {

void requireMainThread(const char* function) {
  if (!isMainThread()) fatal(std::string("MainLoop::") + function + " must be called on the main thread");
}

void runMainItem(Item& item) {
  const auto& main = DispatchQueue::main();
  Frame frame(main.get());
  if (item.waiter != nullptr) {
    SyncWaiter* waiter = item.waiter;
    try {
      (*waiter->block)();
    } catch (...) {
      waiter->error = std::current_exception();  // rethrown to the sync caller
    }
    waiter->signal();
    return;
  }
  runGuarded(item.block, *main);
}

bool takeMainItem(MainState& state, Item& item) {
  if (state.items.empty()) return false;
  item = state.items.pop();
  return true;
}

void releaseDueOnMain() { TimerThread::shared().releaseDue(); }

// Sleeps until `deadline`, a new block or a stop: on the condition, or in the installed pump's loop
// (which runs its own work meanwhile). Called with `lock` held; answers with it held.
void waitForMain(MainState& state, std::unique_lock<std::mutex>& lock, DispatchTime deadline) {
  std::shared_ptr<MainLoopPump> pump = state.pump;
  if (!pump) {
    if (deadline == DispatchTime::distantFuture()) {
      state.condition.wait(lock);
    } else {
      state.condition.wait_until(lock, deadline.point);
    }
    return;
  }
  lock.unlock();
  // The other loop's ready work first: only then is sleeping in it a wait for something new.
  if (!pump->dispatchPending()) pump->waitUntil(deadline);
  lock.lock();
}

// One turn's share of the other loop's work, after a block of the main queue.
void pumpPending(MainState& state) {
  std::shared_ptr<MainLoopPump> pump;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    pump = state.pump;
  }
  if (pump) pump->dispatchPending();
}


const char* qosName(QoS qos) {
  switch (qos) {
    case QoS::background: return "background";
    case QoS::utility: return "utility";
    case QoS::default_: return "default";
    case QoS::userInitiated: return "userInitiated";
    case QoS::userInteractive: return "userInteractive";
    case QoS::unspecified: return "unspecified";
  }
  return "unspecified";
}

}  // namespace
}  // namespace detail

// ----- public interface -----------------------------------------------------------------------------

void DispatchWorkItem::perform() {
  if (isCancelled()) return;
  block_();
}

void DispatchWorkItem::cancel() {
  cancelled_.store(true, std::memory_order_release);
  if (timerNode_.load(std::memory_order_acquire) != nullptr) detail::TimerThread::shared().cancel(*this);
}

DispatchQueue::DispatchQueue(Kind kind, std::string label, QoS qos)
    : kind_(kind), label_(std::move(label)), qos_(qos), impl_(std::make_unique<detail::QueueImpl>(*this)) {}

DispatchQueue::~DispatchQueue() = default;

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
  // Never destroyed: blocks and timers may reach the main queue during static destruction.
  static const auto* queue =
      new std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::main, "main", QoS::userInteractive));
  return *queue;
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::global(QoS qos) {
  static const auto* queues = [] {
    auto* all = new std::vector<std::shared_ptr<DispatchQueue>>;
    for (int index = 0; index <= static_cast<int>(QoS::unspecified); ++index) {
      auto qosValue = static_cast<QoS>(index);
      all->emplace_back(new DispatchQueue(Kind::global, std::string("global.") + detail::qosName(qosValue), qosValue));
    }
    return all;
  }();
  auto index = static_cast<std::size_t>(qos);
  if (index >= queues->size()) index = static_cast<std::size_t>(QoS::default_);
  return (*queues)[index];
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, QoS qos) {
  return create(std::move(label), qos, Attributes{});
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, QoS qos, Attributes attributes) {
  Kind kind = attributes.contains(Attributes::concurrent) ? Kind::concurrent : Kind::serial;
  // A queue whose last reference goes while it has work lives on until that work is done.
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(kind, std::move(label), qos),
                                        [](DispatchQueue* queue) { detail::QueueImpl::of(*queue).lastReferenceDropped(); });
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  detail::Frame* frame = detail::innermostFrame();
  if (frame == nullptr) return nullptr;
  if (auto queue = frame->queue->weak_from_this().lock()) return queue;
  return detail::QueueImpl::revive(*frame->queue);
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::main) return isMainThread();
  return detail::threadRuns(this);
}

void DispatchQueue::submit(detail::Block&& block) { impl_->submit(std::move(block)); }

void DispatchQueue::submit(detail::Block&& block, DispatchWorkItemFlags flags) {
  impl_->submit(std::move(block), flags.contains(DispatchWorkItemFlags::barrier));
}

void DispatchQueue::submitAfter(DispatchTime deadline, detail::Block&& block) {
  impl_->submitAfter(deadline, std::move(block), nullptr);
}

void DispatchQueue::async(std::function<void()> block) { impl_->submit(detail::Block(std::move(block))); }

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
  impl_->submit(detail::Block([item] { item->perform(); }));
}

void DispatchQueue::async(DispatchWorkItemFlags flags, std::function<void()> block) {
  submit(detail::Block(std::move(block)), flags);
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::function<void()> block) {
  impl_->submitAfter(deadline, detail::Block(std::move(block)), nullptr);
}

void DispatchQueue::asyncAfter(DispatchTime deadline, const std::shared_ptr<DispatchWorkItem>& item) {
  if (item->isCancelled()) return;
  impl_->submitAfter(deadline, detail::Block([item] { item->perform(); }), item.get());
}

void DispatchQueue::sync(const std::function<void()>& block) { impl_->sync(block); }

bool isMainThread() {
  thread_local const bool isMain = static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
  return isMain;
}

// ----- MainLoop -------------------------------------------------------------------------------------

void MainLoop::run() {
  detail::requireMainThread("run");
  detail::MainState& state = detail::MainState::shared();
  for (;;) {
    detail::Item item;
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      while (!state.stopRequested && state.items.empty()) {
        detail::waitForMain(state, lock, DispatchTime::distantFuture());
      }
      if (state.stopRequested) {
        state.stopRequested = false;
        return;
      }
      detail::takeMainItem(state, item);
    }
    detail::runMainItem(item);
    detail::pumpPending(state);
  }
}

void MainLoop::setPump(std::shared_ptr<MainLoopPump> pump) {
  detail::requireMainThread("setPump");
  detail::MainState& state = detail::MainState::shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.pump = std::move(pump);
}

void MainLoop::stop() {
  detail::MainState& state = detail::MainState::shared();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.stopRequested = true;
  }
  state.wakeAll();
}

std::size_t MainLoop::runUntilIdle() {
  detail::requireMainThread("runUntilIdle");
  detail::MainState& state = detail::MainState::shared();
  std::size_t count = 0;
  // A loop that keeps making work for itself (a repeating idle source) must not hold this call forever.
  constexpr int kPumpOnlyTurns = 64;
  int pumpOnlyTurns = 0;
  for (;;) {
    detail::releaseDueOnMain();
    detail::Item item;
    std::shared_ptr<MainLoopPump> pump;
    bool taken;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      taken = detail::takeMainItem(state, item);
      pump = state.pump;
    }
    if (taken) {
      detail::runMainItem(item);
      ++count;
    }
    // The other loop's ready work may submit blocks of its own; idle means both loops are.
    bool pumped = pump && pump->dispatchPending();
    if (!taken && (!pumped || ++pumpOnlyTurns >= kPumpOnlyTurns)) return count;
    if (taken) pumpOnlyTurns = 0;
  }
}

bool MainLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  detail::requireMainThread("runUntil");
  detail::MainState& state = detail::MainState::shared();
  DispatchTime limit = DispatchTime::now() + std::max(0.0, timeoutSeconds);
  detail::releaseDueOnMain();
  for (;;) {
    if (predicate()) return true;
    detail::Item item;
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      if (!detail::takeMainItem(state, item)) {
        DispatchTime now = DispatchTime::now();
        if (now >= limit) {
          lock.unlock();
          return predicate();
        }
        // New blocks wake the wait; a predicate that changes on another thread without a main-queue
        // block is seen within a few milliseconds.
        DispatchTime wake = std::min(limit, now + 0.002);
        detail::waitForMain(state, lock, wake);
        continue;
      }
    }
    detail::runMainItem(item);
    detail::pumpPending(state);
  }
}

}  // namespace dispatch
