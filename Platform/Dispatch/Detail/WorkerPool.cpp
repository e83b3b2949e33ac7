#include <pthread.h>
#include <sched.h>
#include <time.h>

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
// How often the supervisor looks while work waits and no thread is free.
constexpr auto kSuperviseInterval = std::chrono::milliseconds(1);
// A thread inside one task this long, using less than a quarter of the processor meanwhile, is blocked.
constexpr auto kBlockedAfter = std::chrono::milliseconds(3);
constexpr double kBlockedCpuShare = 0.25;

}  // namespace

// A pool thread's shared state; entries are reused by later threads once a thread has left.
struct alignas(64) WorkerPool::Worker {
  // The serial queue this thread drains next (only this thread fills it; others may take it).
  std::atomic<QueueImpl*> next{nullptr};
  // Goes up when the thread starts a task and when it ends one (odd inside a task), so that others can
  // tell a busy thread from a moving one.
  std::atomic<std::uint64_t> progress{0};
  // Guarded by parkMutex_.
  bool inUse = false;
  bool clockKnown = false;
  clockid_t cpuClock{};
  // The supervisor's last look at this thread.
  std::uint64_t seenProgress = 0;
  Clock::time_point seenSince{};
  Clock::time_point sampledAt{};
  double sampledCpu = 0;
};

namespace {
// Initial-exec: this library is loaded with the program, and the hop path reads this often.
__attribute__((tls_model("initial-exec"))) thread_local WorkerPool::Worker* currentWorker = nullptr;
}  // namespace

WorkerPool& WorkerPool::shared() {
  // Never destroyed: pool threads keep running through static destruction.
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

WorkerPool::WorkerPool()
    : workers_(new Worker[kMaxThreads]),
      threadCap_(kMaxThreads),
      baseThreads_(std::max(4, static_cast<int>(std::thread::hardware_concurrency()))) {
  std::thread([this] { supervise(); }).detach();
}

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

std::size_t WorkerPool::visibleWork() const {
  std::size_t work = queued_.load(std::memory_order_seq_cst);
  int slots = workerSlots_.load(std::memory_order_acquire);
  for (int index = 0; index < slots; ++index) {
    if (workers_[index].next.load(std::memory_order_seq_cst) != nullptr) ++work;
  }
  return work;
}

void WorkerPool::wakeOne() {
  // Every thread busy and all cores in use: whether to grow is the supervisor's call.
  if (parked_.load(std::memory_order_seq_cst) == 0 && threads_.load(std::memory_order_relaxed) >= baseThreads_) {
    markSaturated();
    return;
  }
  std::unique_lock<std::mutex> lock(parkMutex_);
  if (parked_.load(std::memory_order_relaxed) == 0 && threads_.load(std::memory_order_relaxed) >= baseThreads_) {
    lock.unlock();
    markSaturated();
    return;
  }
  wakeParkedLocked(lock);
}

void WorkerPool::wakeParkedLocked(std::unique_lock<std::mutex>& lock) {
  if (parked_.load(std::memory_order_relaxed) > 0) {
    parked_.fetch_sub(1, std::memory_order_seq_cst);
    ++wakeups_;
    spinning_.fetch_add(1, std::memory_order_seq_cst);
    lock.unlock();
    parkCondition_.notify_one();
    return;
  }
  startThreadLocked(lock);
}

void WorkerPool::startThreadLocked(std::unique_lock<std::mutex>& lock) {
  int threads = threads_.load(std::memory_order_relaxed);
  if (threads >= threadCap_) {
    fatal("the dispatch worker pool has reached its cap of " + std::to_string(threadCap_) +
          " threads while work is waiting; blocks are probably waiting for each other");
  }
  Worker* worker = nullptr;
  for (int index = 0; index < kMaxThreads; ++index) {
    if (!workers_[index].inUse) {
      worker = &workers_[index];
      break;
    }
  }
  worker->inUse = true;
  worker->clockKnown = false;
  int slot = static_cast<int>(worker - workers_.get());
  if (slot >= workerSlots_.load(std::memory_order_relaxed)) workerSlots_.store(slot + 1, std::memory_order_release);
  threads_.store(threads + 1, std::memory_order_relaxed);
  ++threadsStarted_;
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
    threads_.fetch_sub(1, std::memory_order_relaxed);
    spinning_.fetch_sub(1, std::memory_order_seq_cst);
    if (threads_.load(std::memory_order_relaxed) == 0) {
      fatal(std::string("cannot start a dispatch thread: ") + error.what());
    }
    // The supervisor tries again while the work waits.
  }
}

void WorkerPool::markSaturated() {
  if (saturated_.load(std::memory_order_seq_cst)) return;
  std::lock_guard<std::mutex> lock(parkMutex_);
  if (saturated_.load(std::memory_order_relaxed)) return;
  saturated_.store(true, std::memory_order_seq_cst);
  superviseCondition_.notify_one();
}

int WorkerPool::blockedThreadsLocked() {
  Clock::time_point now = Clock::now();
  int blocked = 0;
  int slots = workerSlots_.load(std::memory_order_acquire);
  for (int index = 0; index < slots; ++index) {
    Worker& worker = workers_[index];
    if (!worker.inUse || !worker.clockKnown) continue;
    std::uint64_t progress = worker.progress.load(std::memory_order_relaxed);
    if (progress % 2 == 0 || progress != worker.seenProgress) {
      worker.seenProgress = progress;
      worker.seenSince = now;
      worker.sampledAt = {};
      continue;
    }
    if (now - worker.seenSince < kBlockedAfter) continue;
    // Inside the same task for a while: blocked unless it kept the processor busy since the last look.
    timespec cpu{};
    if (clock_gettime(worker.cpuClock, &cpu) != 0) continue;
    double cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    if (worker.sampledAt != Clock::time_point{}) {
      double wall = std::chrono::duration<double>(now - worker.sampledAt).count();
      if (wall > 0 && cpuSeconds - worker.sampledCpu < kBlockedCpuShare * wall) ++blocked;
    }
    worker.sampledAt = now;
    worker.sampledCpu = cpuSeconds;
  }
  return blocked;
}

void WorkerPool::supervise() {
  std::unique_lock<std::mutex> lock(parkMutex_);
  for (;;) {
    superviseCondition_.wait(lock, [this] { return saturated_.load(std::memory_order_relaxed); });
    lock.unlock();
    std::this_thread::sleep_for(kSuperviseInterval);
    lock.lock();
    std::size_t work = visibleWork();
    if (work == 0) {
      saturated_.store(false, std::memory_order_seq_cst);
      // A submitter that still saw the mark set has queued its work before this look.
      if (visibleWork() == 0) continue;
      saturated_.store(true, std::memory_order_seq_cst);
    }
    if (spinning_.load(std::memory_order_seq_cst) > 0) continue;  // someone is looking for that work
    if (parked_.load(std::memory_order_relaxed) > 0) {
      wakeParkedLocked(lock);
      lock.lock();
      continue;
    }
    int running = threads_.load(std::memory_order_relaxed) - blockedThreadsLocked();
    auto wanted = static_cast<std::size_t>(std::max(0, baseThreads_ - running));
    for (std::size_t started = 0; started < std::min(wanted, work); ++started) {
      startThreadLocked(lock);
      lock.lock();
    }
  }
}

void WorkerPool::setThreadCapForTesting(int cap) {
  std::lock_guard<std::mutex> lock(parkMutex_);
  threadCap_ = std::clamp(cap, 1, kMaxThreads);
}

std::uint64_t WorkerPool::threadsStartedForTesting() {
  std::lock_guard<std::mutex> lock(parkMutex_);
  return threadsStarted_;
}

std::size_t WorkerPool::ringCapacityForTesting() {
  queueLock_.lock();
  std::size_t capacity = queue_.capacity();
  queueLock_.unlock();
  return capacity;
}

void WorkerPool::run(Worker& self, Task& task) {
  std::uint64_t progress = self.progress.load(std::memory_order_relaxed);
  self.progress.store(progress + 1, std::memory_order_relaxed);
  task.queue->runTask(task.block);
  task.block.reset();
  self.progress.store(progress + 2, std::memory_order_relaxed);
}

void WorkerPool::workerMain(Worker& self) {
  currentWorker = &self;
  {
    clockid_t clock{};
    bool known = pthread_getcpuclockid(pthread_self(), &clock) == 0;
    std::lock_guard<std::mutex> lock(parkMutex_);
    self.cpuClock = clock;
    self.clockKnown = known;
  }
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
      std::uint64_t started = other.progress.load(std::memory_order_relaxed);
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
  parked_.fetch_add(1, std::memory_order_seq_cst);
  // A submitter that saw no spinner and no parked thread left its work to this thread.
  if (workVisible()) {
    parked_.fetch_sub(1, std::memory_order_seq_cst);
    spinning_.fetch_add(1, std::memory_order_seq_cst);
    return true;
  }
  for (;;) {
    if (wakeups_ > 0) {
      --wakeups_;
      return true;  // counted in spinning_ by the waker
    }
    if (parkCondition_.wait_for(lock, kIdleExit) == std::cv_status::timeout && wakeups_ == 0 &&
        threads_.load(std::memory_order_relaxed) > baseThreads_) {
      parked_.fetch_sub(1, std::memory_order_seq_cst);
      threads_.fetch_sub(1, std::memory_order_relaxed);
      self.inUse = false;
      return false;
    }
  }
}

}  // namespace dispatch::detail
