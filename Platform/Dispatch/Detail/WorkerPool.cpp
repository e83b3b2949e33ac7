#include <sched.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "Platform/Dispatch/Detail/Runtime.h"


namespace dispatch::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Up to this many threads spin at once; the others park at once.
constexpr int kMaxSpinners = 1;
// A spinning thread parks after this long without seeing work or activity.
constexpr auto kSpinBudget = std::chrono::microseconds(50);
// How often a spinning thread looks at the other threads' next tasks: looking often would slow their
// owners, whose cache lines it reads.
constexpr auto kScanInterval = std::chrono::microseconds(2);
// A serial queue left this long in the next-task place of a busy thread is taken by a spinning thread.
constexpr auto kStaleAfter = std::chrono::microseconds(10);
// Threads beyond the base number leave after this long parked.
constexpr auto kIdleExit = std::chrono::seconds(10);
constexpr int kMaxThreads = 1024;

}  // namespace

void SpinLock::lockSlow() noexcept {
  for (int spins = 0;;) {
    while (locked_.load(std::memory_order_relaxed)) {
      if (spins < 64) {
        cpuRelax();
        ++spins;
      } else {
        sched_yield();  // the holder may have been preempted
      }
    }
    if (!locked_.exchange(true, std::memory_order_acquire)) return;
  }
}

// A pool thread's shared state; entries are reused by later threads once a thread has left.
struct alignas(64) WorkerPool::Worker {
  // The serial queue this thread drains next (only this thread fills it; others may take it).
  std::atomic<QueueImpl*> next{nullptr};
  // Counts the tasks this thread started, so that others can tell a busy thread from a moving one.
  std::atomic<std::uint64_t> tasksStarted{0};
  bool inUse = false;  // guarded by parkMutex_
};

namespace {
// Initial-exec: this library is loaded with the program, and the hop path reads this often.
__attribute__((tls_model("initial-exec"))) thread_local WorkerPool::Worker* currentWorker = nullptr;
}

WorkerPool& WorkerPool::shared() {
  // Never destroyed: pool threads keep running through static destruction.
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

WorkerPool::WorkerPool()
    : workers_(new Worker[kMaxThreads]),
      baseThreads_(std::max(4, static_cast<int>(std::thread::hardware_concurrency()))) {}

void WorkerPool::submitGlobal(QueueImpl* queue, Block&& block) { push(Task{queue, std::move(block)}); }

void WorkerPool::scheduleDrain(QueueImpl* queue) {
  Worker* self = currentWorker;
  if (self == nullptr) {
    push(Task{queue, Block{}});
    return;
  }
  // Keep the hop on this thread: it drains `queue` once its current task ends.
  QueueImpl* previous = self->next.exchange(queue, std::memory_order_seq_cst);
  if (previous != nullptr) {
    push(Task{previous, Block{}});
  } else if (spinning_.load(std::memory_order_seq_cst) == 0) {
    wakeOne();  // someone must be watching in case the current task runs long
  }
}

void WorkerPool::push(Task&& task) {
  queueLock_.lock();
  queue_.push(std::move(task));
  queued_.fetch_add(1, std::memory_order_seq_cst);
  queueLock_.unlock();
  if (spinning_.load(std::memory_order_seq_cst) == 0) wakeOne();
}

bool WorkerPool::takeGlobal(Task& task) {
  if (queued_.load(std::memory_order_relaxed) == 0) return false;
  queueLock_.lock();
  if (queue_.empty()) {
    queueLock_.unlock();
    return false;
  }
  task = queue_.pop();
  queued_.fetch_sub(1, std::memory_order_relaxed);
  queueLock_.unlock();
  return true;
}

bool WorkerPool::takeOwn(Worker& self, Task& task) {
  if (self.next.load(std::memory_order_relaxed) == nullptr) return false;
  QueueImpl* queue = self.next.exchange(nullptr, std::memory_order_acq_rel);
  if (queue == nullptr) return false;
  task.queue = queue;
  return true;
}

bool WorkerPool::workVisible() const {
  if (queued_.load(std::memory_order_seq_cst) != 0) return true;
  int slots = workerSlots_.load(std::memory_order_acquire);
  for (int index = 0; index < slots; ++index) {
    if (workers_[index].next.load(std::memory_order_seq_cst) != nullptr) return true;
  }
  return false;
}

void WorkerPool::wakeOne() {
  std::unique_lock<std::mutex> lock(parkMutex_);
  if (parked_ > 0) {
    --parked_;
    ++wakeups_;
    spinning_.fetch_add(1, std::memory_order_seq_cst);
    lock.unlock();
    parkCondition_.notify_one();
    return;
  }
  if (threads_ >= kMaxThreads) return;
  Worker* worker = nullptr;
  for (int index = 0; index < kMaxThreads; ++index) {
    if (!workers_[index].inUse) {
      worker = &workers_[index];
      break;
    }
  }
  if (worker == nullptr) return;
  worker->inUse = true;
  int slot = static_cast<int>(worker - workers_.get());
  if (slot >= workerSlots_.load(std::memory_order_relaxed)) workerSlots_.store(slot + 1, std::memory_order_release);
  ++threads_;
  spinning_.fetch_add(1, std::memory_order_seq_cst);  // a new thread starts by looking for work
  lock.unlock();
  startThread(worker);
}

void WorkerPool::startThread(Worker* worker) {
  try {
    std::thread([this, worker] { workerMain(*worker); }).detach();
  } catch (const std::system_error& error) {
    std::lock_guard<std::mutex> lock(parkMutex_);
    worker->inUse = false;
    --threads_;
    spinning_.fetch_sub(1, std::memory_order_seq_cst);
    if (threads_ == 0) fatal(std::string("cannot start a dispatch thread: ") + error.what());
  }
}

void WorkerPool::run(Worker& self, Task& task) {
  self.tasksStarted.store(self.tasksStarted.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  task.queue->runTask(task.block);
  task.block.reset();
}

void WorkerPool::workerMain(Worker& self) {
  currentWorker = &self;
  Task task;
  bool spinning = true;  // counted in spinning_ by whoever started this thread
  for (;;) {
    if (!spinning) {
      if (takeOwn(self, task) || takeGlobal(task)) {
        run(self, task);
        continue;
      }
      if (spinning_.fetch_add(1, std::memory_order_seq_cst) < kMaxSpinners) {
        spinning = true;
      } else {
        spinning_.fetch_sub(1, std::memory_order_seq_cst);
        if (workVisible()) continue;
        if (!park(self)) break;
        spinning = true;
        continue;
      }
    }
    if (spin(self, task)) {
      spinning = false;
      run(self, task);
      continue;
    }
    spinning = false;
    if (!park(self)) break;
    spinning = true;
  }
  currentWorker = nullptr;
}

bool WorkerPool::spin(Worker& self, Task& task) {
  struct Seen {
    QueueImpl* queue = nullptr;
    std::uint64_t tasksStarted = 0;
    Clock::time_point since;
  };
  thread_local std::vector<Seen> seen;
  Clock::time_point lastActivity = Clock::now();
  Clock::time_point lastScan = lastActivity;
  for (unsigned iteration = 1;; ++iteration) {
    if (takeGlobal(task)) {
      stopSpinning();
      return true;
    }
    if (iteration % 8 != 0) {
      cpuRelax();
      continue;
    }
    Clock::time_point now = Clock::now();
    if (now - lastScan < kScanInterval) continue;
    lastScan = now;
    int slots = workerSlots_.load(std::memory_order_acquire);
    if (seen.size() < static_cast<std::size_t>(slots)) seen.resize(static_cast<std::size_t>(slots));
    bool waiting = false;
    for (int index = 0; index < slots; ++index) {
      Worker& other = workers_[index];
      if (&other == &self) continue;
      QueueImpl* queue = other.next.load(std::memory_order_acquire);
      Seen& last = seen[static_cast<std::size_t>(index)];
      if (queue == nullptr) {
        if (last.queue != nullptr) lastActivity = now;
        last.queue = nullptr;
        continue;
      }
      waiting = true;
      std::uint64_t started = other.tasksStarted.load(std::memory_order_relaxed);
      if (last.queue != queue || last.tasksStarted != started) {
        last = Seen{queue, started, now};
        lastActivity = now;
      } else if (now - last.since >= kStaleAfter &&
                 other.next.compare_exchange_strong(queue, nullptr, std::memory_order_acq_rel)) {
        last.queue = nullptr;
        task.queue = queue;
        stopSpinning();
        return true;
      }
    }
    if (!waiting && now - lastActivity >= kSpinBudget) {
      spinning_.fetch_sub(1, std::memory_order_seq_cst);
      if (!workVisible()) return false;
      spinning_.fetch_add(1, std::memory_order_seq_cst);
      lastActivity = now;
    }
  }
}

void WorkerPool::stopSpinning() {
  // The last spinner to find work makes sure the rest is still watched.
  if (spinning_.fetch_sub(1, std::memory_order_seq_cst) == 1 && workVisible()) wakeOne();
}

bool WorkerPool::park(Worker& self) {
  std::unique_lock<std::mutex> lock(parkMutex_);
  ++parked_;
  for (;;) {
    if (wakeups_ > 0) {
      --wakeups_;
      return true;  // counted in spinning_ by the waker
    }
    if (parkCondition_.wait_for(lock, kIdleExit) == std::cv_status::timeout && wakeups_ == 0 &&
        threads_ > baseThreads_) {
      --parked_;
      --threads_;
      self.inUse = false;
      return false;
    }
  }
}

}  // namespace dispatch::detail
