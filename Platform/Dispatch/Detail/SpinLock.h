#pragma once

// Spinning for the few instructions another thread needs to finish: the framework's one spin lock and
// one spin-wait. Usable from any thread.

#include <sched.h>

#include <atomic>

namespace dispatch::detail {

// Tells the processor that this thread is spinning.
inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How many times a waiter looks with the processor held before it yields it between looks (the thread it
// waits for may have been preempted).
inline constexpr int kSpinsBeforeYield = 64;

// Waits until `done()` holds: spins briefly, then yields the processor between looks.
template <class Done>
void spinUntil(Done&& done) noexcept(noexcept(done())) {
  for (int spins = 0; !done(); ++spins) {
    if (spins < kSpinsBeforeYield) {
      cpuRelax();
    } else {
      sched_yield();
    }
  }
}

// A lock for critical sections of a few instructions (a value swap, a pointer copy): cheaper than a
// kernel mutex there. It spins briefly, then yields the processor.
class SpinLock {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) {
      spinUntil([this] { return !locked_.load(std::memory_order_relaxed); });
    }
  }
  bool try_lock() noexcept { return !locked_.exchange(true, std::memory_order_acquire); }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

}  // namespace dispatch::detail
