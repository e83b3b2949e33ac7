#include "ToolKit/Detail/PromiseRuntime.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace toolkit::detail {

constinit thread_local ThreadState tlsThreadState{0, nullptr, 0, nullptr, {}, {}, {}, false, false, false};

namespace {

// Frees the cached blocks of the thread that owns it when that thread exits.
struct PoolCleanup {
  ~PoolCleanup() {
    ThreadState& state = tlsThreadState;
    for (std::size_t index = 0; index < kPoolClasses; ++index) {
      while (PoolBlock* block = state.pool[index].pop()) ::operator delete(block, (index + 1) * kPoolGranule);
    }
    state.poolEnded = true;  // blocks freed from now on go straight back
  }
};

}  // namespace

void registerPoolCleanup() noexcept {
  thread_local PoolCleanup cleanup;
  tlsThreadState.poolCleanupRegistered = true;
}

void trimPool(ThreadState& state) noexcept {
  bool grown = false;
  for (std::size_t index = 0; index < kPoolClasses; ++index) {
    PoolFreeList& list = state.pool[index];
    const std::uint32_t unused = std::min(state.poolLow[index], state.poolPreviousLow[index]);
    std::uint32_t surplus = list.size() > kPoolMaxCached ? list.size() - kPoolMaxCached : 0;
    if (unused < surplus) surplus = unused;
    for (std::uint32_t freed = 0; freed < surplus; ++freed) {
      ::operator delete(list.pop(), (index + 1) * kPoolGranule);
    }
    state.poolPreviousLow[index] = state.poolLow[index] - surplus;
    state.poolLow[index] = list.size();
    grown = grown || list.size() > kPoolMaxCached;
  }
  state.poolGrown = grown;
}

std::size_t poolCachedBytes() noexcept {
  std::size_t bytes = 0;
  for (std::size_t index = 0; index < kPoolClasses; ++index) {
    bytes += tlsThreadState.pool[index].size() * (index + 1) * kPoolGranule;
  }
  return bytes;
}

void drainReleaseList(ReleaseList& list) noexcept {
  for (;;) {
    if (!list.objects.empty()) {
      RefCounted* object = list.objects.back();
      list.objects.pop_back();
      delete object;
    } else if (!list.promises.empty()) {
      std::shared_ptr<const void> promise = std::move(list.promises.back());
      list.promises.pop_back();
      promise.reset();
    } else {
      return;
    }
  }
}

void SyncScope::drainDeferred() {
  for (;;) {
    // What the last step deferred runs before the steps deferred earlier, in the order it was deferred:
    // the order the steps would have run in on the stack.
    while (!pending_.empty()) {
      stack_.push_back(std::move(pending_.back()));
      pending_.pop_back();
    }
    if (stack_.empty()) return;
    Task task = std::move(stack_.back());
    stack_.pop_back();
    state_.depth = outerDepth_ + 1;
    task();
  }
}

}  // namespace toolkit::detail
