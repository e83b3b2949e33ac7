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
#include "Platform/Dispatch/Dispatch.h"

namespace dispatch::detail {

// Prints "Fatal error: <message>" and stops the process.
[[noreturn]] void fatal(const std::string& message);

// Tells the processor that this thread is spinning.
inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A lock for critical sections of a few instructions: it spins briefly, then yields the processor.
// Usable from any thread.
class SpinLock {
 public:
  void lock() noexcept {
    if (!locked_.exchange(true, std::memory_order_acquire)) return;
    lockSlow();
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  void lockSlow() noexcept;
  std::atomic<bool> locked_{false};
};

// A FIFO ring that reuses its storage: pushing and popping do not allocate once it has grown.
// Not synchronised.
template <class T>
class Ring {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void push(T&& value) {
    if (size_ == slots_.size()) grow();
    slots_[(head_ + size_) & (slots_.size() - 1)] = std::move(value);
    ++size_;
  }
  T pop() {
    T value = std::move(slots_[head_]);
    head_ = (head_ + 1) & (slots_.size() - 1);
    --size_;
    return value;
  }

 private:
  void grow() {
    std::vector<T> larger(slots_.empty() ? 64 : slots_.size() * 2);
    for (std::size_t index = 0; index < size_; ++index) {
      larger[index] = std::move(slots_[(head_ + index) & (slots_.size() - 1)]);
    }
    slots_.swap(larger);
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

// A serial queue's list node: an item and the link to the one submitted after it.
struct Node {
  std::atomic<Node*> next{nullptr};
  Item item;
  bool recycled = true;  // false for the node a `sync` caller keeps on its stack
};

// Nodes freed on this thread, kept for the next submissions from it. One per thread.
class NodeCache {
 public:
  static Node* allocate();
  static void recycle(Node* node) noexcept;
  // Frees the calling thread's nodes (when it ends).
  static void clear() noexcept;

 private:
  Node* free_ = nullptr;
  int count_ = 0;
  bool registered_ = false;
  bool ended_ = false;
};

// A block waiting for its deadline; `sequence` keeps submission order among equal deadlines.
struct TimedEntry {
  DispatchTime deadline;
  std::uint64_t sequence;
  Block block;
};

// The state of one queue: pending blocks of a serial queue, and blocks of any queue waiting for their
// deadline. Usable from any thread.
class QueueImpl {
 public:
  explicit QueueImpl(DispatchQueue& owner) : owner_(owner) {}
  static QueueImpl& of(DispatchQueue& queue) { return *queue.impl_; }

  void submit(Block&& block);
  void submitAfter(DispatchTime deadline, Block&& block);
  void sync(const std::function<void()>& block);

  // Moves the blocks whose deadline has come to the queue, in deadline order.
  void releaseDue();

  // Runs a pool task of this queue on a pool thread: `block` for a global queue, else a drain.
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

  // Blocks waiting for their deadline.
  std::mutex timedMutex_;
  std::vector<TimedEntry> timed_;
  std::uint64_t timedSequence_ = 0;
};

// The threads that run the global queues' blocks and drain the serial queues. Usable from any thread.
//
// The pool grows whenever work arrives and no thread is free, so that blocks that block for a long
// time never hold up other queues; threads beyond a base number leave after a while without work.
// A thread out of work spins a little before it parks (waking a parked thread costs microseconds), and
// a serial queue made ready by a block of a pool thread is drained next by that same thread unless a
// spinning thread sees it wait.
class WorkerPool {
 public:
  static WorkerPool& shared();

  // Runs `block` of a global queue.
  void submitGlobal(QueueImpl* queue, Block&& block);
  // Drains a serial queue that just became ready.
  void scheduleDrain(QueueImpl* queue);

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
  void wakeOne();
  void startThread(Worker* worker);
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
  int threads_ = 0;
  int parked_ = 0;  // parked threads that no wake-up is meant for
  int wakeups_ = 0;
  const int baseThreads_;
};

// The thread that keeps deadlines: it only moves due blocks to their queues, so no block can delay it.
class TimerThread {
 public:
  static TimerThread& shared();
  // Calls `fire` on the timer thread once the deadline has come.
  void schedule(DispatchTime deadline, Block&& fire);

 private:
  TimerThread();
  struct State;
  State* state_;
};

}  // namespace dispatch::detail
