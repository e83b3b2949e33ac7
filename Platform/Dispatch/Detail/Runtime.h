#pragma once

// The machinery behind the dispatch queues; private to Platform/Dispatch.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Detail/Block.h"
#include "Platform/Dispatch/Detail/Fatal.h"
#include "Platform/Dispatch/Detail/FreeList.h"
#include "Platform/Dispatch/Detail/SpinLock.h"
#include "Platform/Dispatch/Dispatch.h"

namespace dispatch::detail {

// For tests: the capacity of the main queue's ring of blocks.
std::size_t mainRingCapacityForTesting();

// A FIFO ring that reuses its storage: pushing and popping do not allocate once it has grown, and a
// ring left mostly empty after a backlog gives the memory back (it halves once no more than an eighth is
// used, down to its first size). Not synchronised.
template <class T>
class Ring {
 public:
  static constexpr std::size_t kInitialCapacity = 64;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return slots_.size(); }
  T& front() { return slots_[head_]; }
  void push(T&& value) {
    if (size_ == slots_.size()) resize(slots_.empty() ? kInitialCapacity : slots_.size() * 2);
    slots_[(head_ + size_) & (slots_.size() - 1)] = std::move(value);
    ++size_;
  }
  T pop() {
    T value = std::move(slots_[head_]);
    head_ = (head_ + 1) & (slots_.size() - 1);
    --size_;
    if (slots_.size() > kInitialCapacity && size_ <= slots_.size() / 8) resize(slots_.size() / 2);
    return value;
  }

 private:
  void resize(std::size_t capacity) {
    std::vector<T> other(capacity);
    for (std::size_t index = 0; index < size_; ++index) {
      other[index] = std::move(slots_[(head_ + index) & (slots_.size() - 1)]);
    }
    slots_.swap(other);
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// One entry of the calling thread's chain of queues whose blocks it is running, innermost last. A
// thread holds one queue per frame: a pool thread draining a serial queue, a thread inside `sync`.
struct Frame {
  explicit Frame(DispatchQueue* queue) noexcept;
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  DispatchQueue* queue;
  Frame* outer;
};

Frame* innermostFrame() noexcept;
bool threadRuns(const DispatchQueue* queue) noexcept;

// A caller of `sync` waiting for its turn (serial queues) or for its block to run (main queue).
struct SyncWaiter {
  const std::function<void()>* block = nullptr;
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable condition;
  bool done = false;

  void signal() {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    condition.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return done; });
  }
};

// A submitted block, or the place of a `sync` caller in a queue's order.
struct Item {
  Block block;
  SyncWaiter* waiter = nullptr;
};

// A serial queue's list node: an item and the link to the one submitted after it. A block waiting for
// its deadline waits in a node too, which a serial queue then takes over as it is.
struct Node {
  std::atomic<Node*> next{nullptr};
  Item item;
  bool recycled = true;  // false for the node a `sync` caller keeps on its stack

  // While the node waits for its deadline (guarded by the timer thread's lock).
  QueueImpl* timerQueue = nullptr;
  std::shared_ptr<DispatchQueue> timerKeepAlive;  // queues of our own live on until it is submitted
  DispatchWorkItem* timerItem = nullptr;          // the work item the block performs, if any
  std::size_t heapIndex = 0;
};

// Links free nodes through their own `next`.
struct NodeLink {
  static Node* next(Node* node) noexcept { return node->next.load(std::memory_order_relaxed); }
  static void setNext(Node* node, Node* next) noexcept { node->next.store(next, std::memory_order_relaxed); }
};

// Nodes freed on this thread, kept for the next submissions from it. One per thread.
class NodeCache {
 public:
  static Node* allocate();
  static void recycle(Node* node) noexcept;
  // Frees the calling thread's nodes (when it ends).
  static void clear() noexcept;

 private:
  FreeList<Node, NodeLink> free_;
  bool registered_ = false;
  bool ended_ = false;
};

// Runs a block submitted with `async`: an exception that leaves it stops the process.
void runGuarded(Block& block, const DispatchQueue& queue) noexcept;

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

// The state of a concurrent queue of our own: the blocks not yet handed to the pool, in submission
// order, and what runs now.
struct ConcurrentState {
  struct Entry {
    Block block;
    SyncWaiter* waiter = nullptr;
    bool barrier = false;
  };
  std::mutex mutex;
  Ring<Entry> waiting;
  int running = 0;  // blocks (and sync callers) started and not yet finished
  bool barrierRunning = false;
  bool orphaned = false;  // no reference is left
};

// The state of one queue: pending blocks of a serial or concurrent queue. Usable from any thread.
class QueueImpl {
 public:
  explicit QueueImpl(DispatchQueue& owner);
  ~QueueImpl();
  static QueueImpl& of(DispatchQueue& queue) { return *queue.impl_; }

  DispatchQueue& owner() const { return owner_; }

  void submit(Block&& block, bool barrier = false);
  void submitAfter(DispatchTime deadline, Block&& block, DispatchWorkItem* item);
  void sync(const std::function<void()>& block);
  // Submits the block of a node whose deadline has come (taking the node over for a serial queue).
  void submitTimed(Node* node);

  // Runs a pool task of this queue on a pool thread: `block` for a global or concurrent queue, else a
  // drain.
  void runTask(Block& block);

  // The last `std::shared_ptr` of a serial queue let go: the queue object is destroyed now if the queue
  // is idle, else by its owner once its last block has run.
  void lastReferenceDropped();
  // `DispatchQueue::current()` in a block of a queue whose last reference has gone: the queue lives
  // on under a new reference.
  static std::shared_ptr<DispatchQueue> revive(DispatchQueue& queue);

 private:
  static constexpr std::uintptr_t kOrphaned = 1;  // in `tail_`: no reference is left

  void drain();
  // Concurrent queues: hands the waiting blocks to the pool as far as barriers allow (under the lock).
  void startWaiting();
  // Concurrent queues: a block (or sync caller) has finished.
  void concurrentFinished();
  // Appends a node; answers whether the queue was idle, in which case the caller now owns it.
  bool append(Node* node);
  // Moves the owner past `node` (recycling it): answers the next node, or null once the queue is idle
  // again -- or destroyed, when no reference was left. Either way the caller touches it no more.
  Node* advance(Node* node);

  DispatchQueue& owner_;

  // Serial queues: a list of nodes that submitters append to with one atomic exchange. The queue is
  // active while `tail_` is not null; its owner (a drain, or a `sync` caller) then runs `head_`.
  std::atomic<std::uintptr_t> tail_{0};
  Node* head_ = nullptr;

  std::unique_ptr<ConcurrentState> concurrent_;  // concurrent queues only
};

// The threads that run the global queues' blocks and drain the serial queues. Usable from any thread.
//
// Work wakes a parked thread, or starts one while there are fewer threads than cores. Past that the pool
// grows only for threads that are really blocked: a supervisor looks every millisecond while work waits
// and nobody looks for it, and counts a thread as blocked when it has been inside one task for a few
// milliseconds without using the processor. So a backlog of short blocks is run by about one thread per
// core, while blocks that wait for each other still each get a thread. Threads beyond the core count
// leave after a while without work. A thread out of work spins a little before it parks (waking a
// parked thread costs microseconds), and a serial queue made ready by a block of a pool thread is drained
// next by that same thread unless a spinning thread sees it wait.
class WorkerPool {
 public:
  static WorkerPool& shared();

  // Runs `block` of a global or concurrent queue.
  void submitGlobal(QueueImpl* queue, Block&& block);
  // Drains a serial queue that just became ready.
  void scheduleDrain(QueueImpl* queue);

  // For tests: the most threads the pool may have (growing past it stops the process), the threads it
  // ever started, and the capacity of its task ring.
  void setThreadCapForTesting(int cap);
  std::uint64_t threadsStartedForTesting();
  std::size_t ringCapacityForTesting();

  struct Task {
    QueueImpl* queue = nullptr;
    Block block;  // empty for a serial queue's drain
  };
  struct Worker;

 private:
  WorkerPool();

  void push(Task&& task);
  bool takeGlobal(Task& task);
  bool takeOwn(Worker& self, Task& task);
  bool workVisible() const;
  std::size_t visibleWork() const;
  void wakeOne();
  // Under parkMutex_: wakes a parked thread if there is one, else starts a thread.
  void wakeParkedLocked(std::unique_lock<std::mutex>& lock);
  void startThreadLocked(std::unique_lock<std::mutex>& lock);
  void startThread(Worker* worker);
  void markSaturated();
  void supervise();
  int blockedThreadsLocked();
  void workerMain(Worker& self);
  bool spin(Worker& self, Task& task);
  void stopSpinning();
  bool park(Worker& self);
  void run(Worker& self, Task& task);

  SpinLock queueLock_;
  Ring<Task> queue_;
  std::atomic<std::size_t> queued_{0};

  std::atomic<int> spinning_{0};  // spinning threads, and those woken or started to spin
  std::unique_ptr<Worker[]> workers_;
  std::atomic<int> workerSlots_{0};  // entries of `workers_` ever used

  std::mutex parkMutex_;
  std::condition_variable parkCondition_;
  std::condition_variable superviseCondition_;
  // Written under parkMutex_; read without it for a first look.
  std::atomic<int> threads_{0};
  std::atomic<int> parked_{0};          // parked threads that no wake-up is meant for
  std::atomic<bool> saturated_{false};  // work came while no thread was free: the supervisor looks
  int wakeups_ = 0;
  std::uint64_t threadsStarted_ = 0;
  int threadCap_;
  const int baseThreads_;
};

// The thread that keeps deadlines: it only moves due blocks to their queues, so no block can delay it.
// One heap of deadlines for every queue: scheduling costs a lock and a heap insertion, and a cancelled
// work item leaves the heap at once. Usable from any thread.
class TimerThread {
 public:
  static TimerThread& shared();

  // Submits the node's block to `node->timerQueue` once the deadline has come.
  void schedule(DispatchTime deadline, Node* node);
  // Submits every block whose deadline has come, in deadline order (the timer thread does this by
  // itself; the main loop calls it so that what is due runs without waiting for that thread).
  void releaseDue();
  // Drops the item's submission that waits for its deadline, if any.
  void cancel(DispatchWorkItem& item);
  std::size_t pendingForTesting();

 private:
  using Clock = DispatchTime::Clock;
  struct Entry {
    Clock::time_point deadline;
    std::uint64_t sequence;
    Node* node;
  };

  static constexpr std::size_t kArity = 4;

  TimerThread();
  void loop();
  static bool earlier(const Entry& a, const Entry& b) {
    return a.deadline != b.deadline ? a.deadline < b.deadline : a.sequence < b.sequence;
  }
  void place(std::size_t index, const Entry& entry) {
    heap_[index] = entry;
    entry.node->heapIndex = index;
  }
  void siftUp(std::size_t index);
  void siftDown(std::size_t index);
  Node* removeAt(std::size_t index);
  void noteEarliest();
  // Submits what is due; nodes to drop and references to let go are left in `garbage` for after the
  // lock.
  void releaseDueLocked(Clock::time_point now, std::vector<Node*>& garbage);
  static void dispose(std::vector<Node*>& garbage) noexcept;

  std::mutex mutex_;
  std::condition_variable condition_;
  std::vector<Entry> heap_;
  std::uint64_t sequence_ = 0;
  Clock::time_point waitingUntil_ = Clock::time_point::min();  // when the timer thread wakes by itself
  std::atomic<Clock::rep> earliest_{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace dispatch::detail
