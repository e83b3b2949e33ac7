#pragma once

// The runtime of lazy promises ("ToolKit/Promise.h"): the per-thread pool their objects come from, the
// intrusive reference counts of a run's receivers, and the per-thread loop (trampoline) that keeps long
// synchronous chains, and the destruction of long chains, off the stack. Private to the promises.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Detail/FreeList.h"
#include "Platform/Dispatch/Detail/InlineFunction.h"
#include "ToolKit/Result.h"

namespace toolkit::detail {

// Move-only callable with inline storage: no allocation for callables of up to `Capacity` bytes.
template <class Signature, std::size_t Capacity = 64>
using InlineFunction = dispatch::detail::InlineFunction<Signature, Capacity>;

// ----- Per-thread state: the loop that keeps long synchronous chains off the stack, and the list that
// keeps the destruction of long chains off it.

using Task = InlineFunction<void(), 64>;

class SyncScope;
class RefCounted;

// What a thread's outermost destruction of a chain still has to destroy.
struct ReleaseList {
  std::vector<RefCounted*> objects;
  std::vector<std::shared_ptr<const void>> promises;
};

// A per-thread cache of freed blocks of a few sizes: every run allocates one receiver per step and every
// combinator one promise, and most of them are freed soon on the same thread. A long chain frees and
// needs again thousands of them, so the cache may grow with the work (up to `kPoolMaxHeld` blocks a size),
// but only while it is used: at each quiet point of the thread (the end of an outermost run or of an
// outermost destruction, with nothing else of the promises going on), the blocks beyond `kPoolMaxCached`
// that stayed unused since the quiet point before the last one go back to the heap. A burst thus leaves
// no more behind than a small cache once the thread goes on with short chains.
inline constexpr std::size_t kPoolGranule = 64;
inline constexpr std::size_t kPoolClasses = 4;  // blocks of 64, 128, 192 and 256 bytes
inline constexpr std::uint32_t kPoolMaxCached = 64;
inline constexpr std::uint32_t kPoolMaxHeld = 1u << 16;

struct PoolBlock {
  PoolBlock* next;
};
struct PoolBlockLink {
  static PoolBlock* next(PoolBlock* block) noexcept { return block->next; }
  static void setNext(PoolBlock* block, PoolBlock* next) noexcept { block->next = next; }
};
using PoolFreeList = dispatch::detail::FreeList<PoolBlock, PoolBlockLink>;

struct ThreadState {
  int depth;                 // synchronous steps nested on the stack
  SyncScope* scope;          // the innermost open loop, or null
  int destroyDepth;          // destructions nested on the stack
  ReleaseList* releaseList;  // the outermost destruction's list, or null
  PoolFreeList pool[kPoolClasses];
  std::uint32_t poolLow[kPoolClasses];          // fewest blocks cached since the last quiet point
  std::uint32_t poolPreviousLow[kPoolClasses];  // the same for the interval before
  bool poolCleanupRegistered;
  bool poolEnded;  // the thread is ending: freed blocks go straight back
  bool poolGrown;  // some size holds more than `kPoolMaxCached` blocks
};

// The calling thread's state (constant-initialised: reading it needs no guard).
extern constinit thread_local ThreadState tlsThreadState;

// Arranges for the calling thread's cached blocks to be freed when it exits.
void registerPoolCleanup() noexcept;

// Gives back the cached blocks beyond `kPoolMaxCached` that the last two intervals between quiet points
// did not use (see above).
void trimPool(ThreadState& state) noexcept;

// Bytes of the blocks the calling thread's cache holds (for measurements).
std::size_t poolCachedBytes() noexcept;

// A quiet point of the calling thread.
inline void poolQuietPoint(ThreadState& state) noexcept {
  if (state.poolGrown) trimPool(state);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPoolEnabled = false;  // let the sanitizers see every allocation
#else
inline constexpr bool kPoolEnabled = true;
#endif

inline void* poolAllocate(std::size_t size) {
  const std::size_t index = (size + kPoolGranule - 1) / kPoolGranule - 1;
  if (kPoolEnabled && index < kPoolClasses) {
    ThreadState& state = tlsThreadState;
    if (PoolBlock* block = state.pool[index].pop()) {
      if (state.pool[index].size() < state.poolLow[index]) state.poolLow[index] = state.pool[index].size();
      return block;
    }
    state.poolLow[index] = 0;
    return ::operator new((index + 1) * kPoolGranule);
  }
  return ::operator new(size);
}

inline void poolDeallocate(void* pointer, std::size_t size) noexcept {
  const std::size_t index = (size + kPoolGranule - 1) / kPoolGranule - 1;
  if (kPoolEnabled && index < kPoolClasses) {
    ThreadState& state = tlsThreadState;
    const std::uint32_t cached = state.pool[index].size();
    if (cached < kPoolMaxHeld && !state.poolEnded) {
      if (!state.poolCleanupRegistered) registerPoolCleanup();
      if (cached >= kPoolMaxCached) state.poolGrown = true;
      state.pool[index].push(static_cast<PoolBlock*>(pointer));
      return;
    }
    ::operator delete(pointer, (index + 1) * kPoolGranule);
    return;
  }
  ::operator delete(pointer, size);
}

// The allocator of promises (and their shared control blocks); usable from any thread.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t count) { return static_cast<T*>(poolAllocate(count * sizeof(T))); }
  void deallocate(T* pointer, std::size_t count) noexcept { poolDeallocate(pointer, count * sizeof(T)); }
  template <class U>
  friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) noexcept {
    return true;
  }
};

// How many synchronous steps may nest on the stack before further ones are deferred to the loop, and how
// many destructions before further ones are deferred to the release list.
inline constexpr int kMaxSynchronousDepth = 32;
inline constexpr int kMaxDestroyDepth = 32;

// Destroys what `list` holds, one object at a time, until it is empty.
void drainReleaseList(ReleaseList& list) noexcept;

// Runs `destroy` (which destroys objects that may hold long chains) so that nested destructions beyond a
// small depth wait in a list instead of deepening the stack.
template <class Destroy>
void destroyShallowly(Destroy&& destroy) noexcept {
  ThreadState& state = tlsThreadState;
  if (state.releaseList == nullptr) {
    ReleaseList list;
    state.releaseList = &list;
    ++state.destroyDepth;
    destroy();
    if (!list.objects.empty() || !list.promises.empty()) drainReleaseList(list);
    --state.destroyDepth;
    state.releaseList = nullptr;
    if (state.scope == nullptr) poolQuietPoint(state);
  } else {
    ++state.destroyDepth;
    destroy();
    --state.destroyDepth;
  }
}

// An object with an intrusive, thread-safe reference count (starting at one).
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    // The sole owner can see a count of one and skip the atomic decrement: nobody else can add a reference.
    if (references_.load(std::memory_order_acquire) == 1 || references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      destroy(this);
    }
  }

  static void* operator new(std::size_t size) { return poolAllocate(size); }
  static void operator delete(void* pointer, std::size_t size) noexcept { poolDeallocate(pointer, size); }
  static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
  static void operator delete(void* pointer, std::size_t size, std::align_val_t alignment) noexcept {
    ::operator delete(pointer, size, alignment);
  }

  static void destroy(RefCounted* object) noexcept {
    ThreadState& state = tlsThreadState;
    if (state.releaseList != nullptr && state.destroyDepth >= kMaxDestroyDepth) {
      state.releaseList->objects.push_back(object);
      return;
    }
    destroyShallowly([object] { delete object; });
  }

 protected:
  RefCounted() = default;

 private:
  std::atomic<std::uint32_t> references_{1};
};

// Drops a reference to a promise on the same terms as `RefCounted::destroy`.
inline void releaseShallowly(std::shared_ptr<const void>&& promise) noexcept {
  ThreadState& state = tlsThreadState;
  if (state.releaseList != nullptr && state.destroyDepth >= kMaxDestroyDepth) {
    state.releaseList->promises.push_back(std::move(promise));
    return;
  }
  destroyShallowly([&promise] { promise.reset(); });
}

// ----- Receivers of outcomes: one per step of a run.

// Takes the outcomes of one step of one run; `receive` may be called from any thread.
template <class Value, class Failure>
class Receiver : public RefCounted {
 public:
  virtual void receive(Result<Value, Failure>&& result) = 0;
};

// A strong reference to an intrusively counted object; like a `std::shared_ptr`, one instance is used by one
// thread at a time, copies anywhere.
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  static Ref adopt(T* object) noexcept {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  static Ref retain(T* object) noexcept {
    object->retain();
    return adopt(object);
  }
  Ref(const Ref& other) noexcept : object_(other.object_) {
    if (object_ != nullptr) object_->retain();
  }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_ != nullptr) object_->release();
  }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// One level of the loop: the steps deferred while it is open run, depth first, before it closes. Lives on
// the stack of the thread that opened it and is used by that thread only.
class SyncScope {
 public:
  explicit SyncScope(ThreadState& state) noexcept : state_(state), outer_(state.scope), outerDepth_(state.depth) {
    state.scope = this;
    state.depth = outerDepth_ + 1;
  }
  SyncScope(const SyncScope&) = delete;
  SyncScope& operator=(const SyncScope&) = delete;
  ~SyncScope() {
    state_.scope = outer_;
    state_.depth = outerDepth_;
    if (outer_ == nullptr && state_.releaseList == nullptr) poolQuietPoint(state_);
  }

  void defer(Task&& task) { pending_.push_back(std::move(task)); }
  // Runs the deferred steps (and those they defer) until none is left.
  void drain() {
    if (!pending_.empty()) drainDeferred();
  }

 private:
  void drainDeferred();

  ThreadState& state_;
  SyncScope* outer_;
  int outerDepth_;
  std::vector<Task> pending_;  // deferred by the step now running, in order
  std::vector<Task> stack_;    // still to run, next on top
};

// Counts one synchronous step nested on the calling thread's stack.
struct DepthGuard {
  explicit DepthGuard(ThreadState& state) noexcept : state(state) { ++state.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  ~DepthGuard() { --state.depth; }
  ThreadState& state;
};

// Runs `direct` now, unless the thread is already deep in synchronous steps: then `makeTask()` makes an
// owning copy of the step, which the open scope runs once the stack has unwound.
template <class Direct, class MakeTask>
void bounce(Direct&& direct, MakeTask&& makeTask) {
  ThreadState& state = tlsThreadState;
  if (state.scope == nullptr) {
    SyncScope scope(state);
    direct();
    scope.drain();
  } else if (state.depth < kMaxSynchronousDepth) {
    DepthGuard guard(state);
    direct();
  } else {
    state.scope->defer(makeTask());
  }
}

// Runs `direct` in a scope of its own: every synchronous step it starts has finished when this returns.
template <class Direct>
void runInScope(Direct&& direct) {
  SyncScope scope(tlsThreadState);
  direct();
  scope.drain();
}

}  // namespace toolkit::detail
