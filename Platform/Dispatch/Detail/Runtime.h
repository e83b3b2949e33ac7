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

  DispatchQueue& owner() const { return owner_; }

  void submit(Block&& block);
  void submitAfter(DispatchTime deadline, Block&& block);
  void sync(const std::function<void()>& block);

  // Moves the blocks whose deadline has come to the queue, in deadline order.
  void releaseDue();

  // Runs a pool task of this queue on a pool thread: `block` for a global queue, else a drain.
  void runTask(Block& block);

 private:
  void drain();
  void acquireSerial();
  void releaseSerial();

  DispatchQueue& owner_;

  // Serial queues. `scheduled_` while a drain or a `sync` caller owns the queue; meanwhile
  // `keepAlive_` holds the queue object, so that its last owner may let go of a queue with work.
  // `batch_` belongs to the owner of the queue.
  SpinLock lock_;
  std::vector<Item> pending_;
  bool scheduled_ = false;
  std::shared_ptr<DispatchQueue> keepAlive_;
  std::vector<Item> batch_;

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
