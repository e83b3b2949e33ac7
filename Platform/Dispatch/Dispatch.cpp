#include "Platform/Dispatch/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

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

struct LaterFirst {
  bool operator()(const TimedEntry& a, const TimedEntry& b) const {
    if (a.deadline != b.deadline) return a.deadline > b.deadline;
    return a.sequence > b.sequence;
  }
};

// The main queue's blocks, drained by the main loop.
struct MainState {
  std::mutex mutex;
  std::condition_variable condition;
  Ring<Item> items;
  bool stopRequested = false;

  static MainState& shared() {
    static MainState* state = new MainState;  // never destroyed, like the main queue
    return *state;
  }
  void push(Item&& item) {
    std::lock_guard<std::mutex> lock(mutex);
    items.push(std::move(item));
    condition.notify_one();
  }
};

}  // namespace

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

struct TimerThread::State {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
};

TimerThread& TimerThread::shared() {
  static TimerThread* timers = new TimerThread;  // never destroyed, like the pool
  return *timers;
}

TimerThread::TimerThread() : state_(new State) {
  State* state = state_;
  std::thread([state] { state->io.run(); }).detach();
}

void TimerThread::schedule(DispatchTime deadline, Block&& fire) {
  auto timer = std::make_shared<asio::steady_timer>(state_->io, deadline.point);
  timer->async_wait([timer, fire = std::move(fire)](const asio::error_code&) mutable { fire(); });
}

// ----- queues ---------------------------------------------------------------------------------------

void QueueImpl::submit(Block&& block) {
  switch (owner_.kind()) {
    case DispatchQueue::Kind::main:
      MainState::shared().push(Item{std::move(block), nullptr});
      return;
    case DispatchQueue::Kind::global:
      WorkerPool::shared().submitGlobal(this, std::move(block));
      return;
    case DispatchQueue::Kind::serial: {
      lock_.lock();
      pending_.push_back(Item{std::move(block), nullptr});
      bool schedule = !scheduled_;
      if (schedule) {
        scheduled_ = true;
        keepAlive_ = owner_.weak_from_this().lock();
      }
      lock_.unlock();
      if (schedule) WorkerPool::shared().scheduleDrain(this);
      return;
    }
  }
}

void QueueImpl::runTask(Block& block) {
  if (block) {
    Frame frame(&owner_);
    runGuarded(block, owner_);
  } else {
    drain();
  }
}

void QueueImpl::drain() {
  std::shared_ptr<DispatchQueue> keepAlive;  // destroyed last: it may hold the queue's last reference
  Frame frame(&owner_);
  lock_.lock();
  for (;;) {
    if (pending_.empty()) {
      scheduled_ = false;
      keepAlive = std::move(keepAlive_);
      lock_.unlock();
      return;
    }
    batch_.swap(pending_);
    lock_.unlock();
    for (auto item = batch_.begin(); item != batch_.end(); ++item) {
      if (item->waiter != nullptr) {
        // A sync caller's turn: put back what follows it and hand the queue over.
        SyncWaiter* waiter = item->waiter;
        lock_.lock();
        pending_.insert(pending_.begin(), std::make_move_iterator(item + 1), std::make_move_iterator(batch_.end()));
        batch_.clear();
        lock_.unlock();
        waiter->signal();
        return;
      }
      runGuarded(item->block, owner_);
      item->block.reset();
    }
    batch_.clear();
    lock_.lock();
  }
}

void QueueImpl::acquireSerial() {
  SyncWaiter waiter;
  lock_.lock();
  if (!scheduled_) {
    scheduled_ = true;
    keepAlive_ = owner_.weak_from_this().lock();
    lock_.unlock();
    return;
  }
  pending_.push_back(Item{Block{}, &waiter});
  lock_.unlock();
  waiter.wait();
}

void QueueImpl::releaseSerial() {
  std::shared_ptr<DispatchQueue> keepAlive;
  lock_.lock();
  bool schedule = !pending_.empty();
  if (!schedule) {
    scheduled_ = false;
    keepAlive = std::move(keepAlive_);
  }
  lock_.unlock();
  if (schedule) WorkerPool::shared().scheduleDrain(this);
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
    case DispatchQueue::Kind::serial: {
      if (threadRuns(&owner_)) {
        block();
        return;
      }
      acquireSerial();
      struct Release {
        QueueImpl* impl;
        ~Release() { impl->releaseSerial(); }
      } release{this};
      Frame frame(&owner_);
      block();
      return;
    }
  }
}

void QueueImpl::submitAfter(DispatchTime deadline, Block&& block) {
  // So far away that it never comes (and beyond what a timer can hold): the block cannot run.
  if (deadline.point >= DispatchTime::Clock::time_point::max() - std::chrono::hours(24 * 365 * 100)) return;
  {
    std::lock_guard<std::mutex> lock(timedMutex_);
    timed_.push_back(TimedEntry{deadline, timedSequence_++, std::move(block)});
    std::push_heap(timed_.begin(), timed_.end(), LaterFirst{});
  }
  if (deadline <= DispatchTime::now()) {
    releaseDue();
    return;
  }
  TimerThread::shared().schedule(deadline,
                                 Block([self = owner_.shared_from_this()] { of(*self).releaseDue(); }));
}

void QueueImpl::releaseDue() {
  // Submitting under the lock keeps deadline order when two threads release at once.
  std::lock_guard<std::mutex> lock(timedMutex_);
  DispatchTime now = DispatchTime::now();
  while (!timed_.empty() && timed_.front().deadline <= now) {
    std::pop_heap(timed_.begin(), timed_.end(), LaterFirst{});
    Block block = std::move(timed_.back().block);
    timed_.pop_back();
    submit(std::move(block));
  }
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

void releaseDueOnMain() { QueueImpl::of(*DispatchQueue::main()).releaseDue(); }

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
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::serial, std::move(label), qos));
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  detail::Frame* frame = detail::innermostFrame();
  if (frame == nullptr) return nullptr;
  return frame->queue->shared_from_this();
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::main) return isMainThread();
  return detail::threadRuns(this);
}

void DispatchQueue::submit(detail::Block&& block) { impl_->submit(std::move(block)); }

void DispatchQueue::submitAfter(DispatchTime deadline, detail::Block&& block) {
  impl_->submitAfter(deadline, std::move(block));
}

void DispatchQueue::async(std::function<void()> block) { impl_->submit(detail::Block(std::move(block))); }

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
  impl_->submit(detail::Block([item] { item->perform(); }));
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::function<void()> block) {
  impl_->submitAfter(deadline, detail::Block(std::move(block)));
}

void DispatchQueue::asyncAfter(DispatchTime deadline, const std::shared_ptr<DispatchWorkItem>& item) {
  impl_->submitAfter(deadline, detail::Block([item] { item->perform(); }));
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
      state.condition.wait(lock, [&] { return state.stopRequested || !state.items.empty(); });
      if (state.stopRequested) {
        state.stopRequested = false;
        return;
      }
      detail::takeMainItem(state, item);
    }
    detail::runMainItem(item);
  }
}

void MainLoop::stop() {
  detail::MainState& state = detail::MainState::shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.stopRequested = true;
  state.condition.notify_all();
}

std::size_t MainLoop::runUntilIdle() {
  detail::requireMainThread("runUntilIdle");
  detail::MainState& state = detail::MainState::shared();
  std::size_t count = 0;
  for (;;) {
    detail::releaseDueOnMain();
    detail::Item item;
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (!detail::takeMainItem(state, item)) return count;
    }
    detail::runMainItem(item);
    ++count;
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
        state.condition.wait_until(lock, wake.point);
        continue;
      }
    }
    detail::runMainItem(item);
  }
}

}  // namespace dispatch
