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

}  // namespace
}  // namespace detail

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
