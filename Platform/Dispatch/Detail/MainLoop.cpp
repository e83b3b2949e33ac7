#include "Platform/Dispatch/Detail/Runtime.h"

#include <algorithm>
#include <exception>
#include <string>

// The loop that drains the main queue on the main thread.

namespace dispatch {
namespace detail {

std::size_t mainRingCapacityForTesting() {
  MainState& state = MainState::shared();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.items.capacity();
}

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

}  // namespace
}  // namespace detail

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
