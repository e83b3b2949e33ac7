#pragma once

// Lazy promises: `Promise<Value, Failure>` describes asynchronous work that ends in one
// `Result<Value, Failure>`. Making or combining promises starts nothing; every `finally` runs the whole
// chain again from its first block, and a promise keeps no outcome of earlier runs.
//
//   auto saved = Promise<Unit, NSError>::onQueue(configQueue, [](auto completion) { ... })
//                    ->thenMap([](Unit) { return 42; })
//                    ->otherwiseMapError([](const NSError& error) { return AnyError(error); });
//   saved->finally(DispatchQueue::main(), [](Result<int, AnyError> outcome) { ... });
//
// Threads: a continuation without a queue runs on the thread that settled the step before it; one with a
// queue runs in a block submitted to that queue. Long synchronous chains do not deepen the stack: nested
// synchronous steps beyond a small depth are deferred to a per-thread loop that the outermost run on the
// thread drains before it returns.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Detail/FreeList.h"
#include "Platform/Dispatch/Detail/InlineFunction.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Result.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

template <class Value, class Failure>
class Promise;
template <class Value, class Failure>
class PromiseCompletion;

namespace detail {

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

// A small per-thread cache of freed blocks of a few sizes: every run allocates one receiver per step and
// every combinator one promise, and most of them are freed soon on the same thread.
inline constexpr std::size_t kPoolGranule = 64;
inline constexpr std::size_t kPoolClasses = 4;  // blocks of 64, 128, 192 and 256 bytes
inline constexpr std::uint32_t kPoolMaxCached = 64;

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
  bool poolCleanupRegistered;
  bool poolEnded;  // the thread is ending: freed blocks go straight back
};

// The calling thread's state (constant-initialised: reading it needs no guard).
extern constinit thread_local ThreadState tlsThreadState;

// Arranges for the calling thread's cached blocks to be freed when it exits.
void registerPoolCleanup() noexcept;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPoolEnabled = false;  // let the sanitizers see every allocation
#else
inline constexpr bool kPoolEnabled = true;
#endif

inline void* poolAllocate(std::size_t size) {
  const std::size_t index = (size + kPoolGranule - 1) / kPoolGranule - 1;
  if (kPoolEnabled && index < kPoolClasses) {
    if (PoolBlock* block = tlsThreadState.pool[index].pop()) return block;
    return ::operator new((index + 1) * kPoolGranule);
  }
  return ::operator new(size);
}

inline void poolDeallocate(void* pointer, std::size_t size) noexcept {
  const std::size_t index = (size + kPoolGranule - 1) / kPoolGranule - 1;
  if (kPoolEnabled && index < kPoolClasses) {
    ThreadState& state = tlsThreadState;
    if (state.pool[index].size() < kPoolMaxCached && !state.poolEnded) {
      if (!state.poolCleanupRegistered) registerPoolCleanup();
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
    if (references_.load(std::memory_order_acquire) == 1 ||
        references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      destroy(this);
    }
  }

  static void* operator new(std::size_t size) { return poolAllocate(size); }
  static void operator delete(void* pointer, std::size_t size) noexcept { poolDeallocate(pointer, size); }
  static void* operator new(std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
  }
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
  explicit SyncScope(ThreadState& state) noexcept
      : state_(state), outer_(state.scope), outerDepth_(state.depth) {
    state.scope = this;
    state.depth = outerDepth_ + 1;
  }
  SyncScope(const SyncScope&) = delete;
  SyncScope& operator=(const SyncScope&) = delete;
  ~SyncScope() {
    state_.scope = outer_;
    state_.depth = outerDepth_;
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

// ----- Callbacks, their results and their failures.

template <class T>
using Lifted = std::conditional_t<std::is_void_v<T>, foundation::Unit, T>;

template <class>
inline constexpr bool kAlwaysFalse = false;

// Calls `f` with the argument, or with none when the argument is the empty value and `f` takes none.
template <class Fn, class Arg>
decltype(auto) invokeWith(Fn& f, Arg&& arg) {
  if constexpr (std::is_invocable_v<Fn&, Arg&&>) {
    return std::invoke(f, std::forward<Arg>(arg));
  } else if constexpr (std::is_same_v<std::decay_t<Arg>, foundation::Unit> && std::is_invocable_v<Fn&>) {
    return std::invoke(f);
  } else {
    static_assert(kAlwaysFalse<Fn>,
                  "the callback cannot be called with this promise's value, error or result");
  }
}

template <class Fn, class Arg>
using InvokeWithResult =
    std::remove_cvref_t<decltype(invokeWith(std::declval<Fn&>(), std::declval<Arg&&>()))>;

// Stops the process: a callback failed with an exception that is not of the promise's failure type. Called
// inside a `catch` block.
[[noreturn]] void failedWithForeignError(const std::type_info& expected);
// Stops the process: a callback that must return a promise returned none.
[[noreturn]] void returnedNoPromise(const char* combinator);

// The exception being handled as a failure of type `E` (any framework error when `E` is `AnyError`); any
// other exception stops the process. Called inside a `catch` block.
template <class E>
E caughtFailure() {
  if constexpr (std::is_same_v<E, foundation::AnyError>) {
    try {
      throw;
    } catch (const foundation::Error& error) {
      return foundation::AnyError(error);
    } catch (...) {
      failedWithForeignError(typeid(E));
    }
  } else {
    try {
      throw;
    } catch (const E& error) {
      return error;
    } catch (...) {
      failedWithForeignError(typeid(E));
    }
  }
}

// Calls `fn` and makes its outcome a result: its return value (the empty value for `void`), or a thrown
// error of type `E`.
template <class E, class Fn>
auto attempt(Fn&& fn) -> Result<Lifted<std::remove_cvref_t<std::invoke_result_t<Fn&>>>, E> {
  using Raw = std::invoke_result_t<Fn&>;
  using Outcome = Result<Lifted<std::remove_cvref_t<Raw>>, E>;
  try {
    if constexpr (std::is_void_v<Raw>) {
      fn();
      return Outcome::success(foundation::Unit{});
    } else {
      return Outcome::success(fn());
    }
  } catch (...) {
    return Outcome::failure(caughtFailure<E>());
  }
}

// The `Promise<V, F>` base of a promise pointer returned by a callback.
template <class T>
struct ReturnedPromise {
  static_assert(kAlwaysFalse<T>, "the callback must return a std::shared_ptr to a Promise");
};
template <class P>
struct ReturnedPromise<std::shared_ptr<P>> {
  using Base = Promise<typename P::ValueType, typename P::FailureType>;
  static_assert(std::is_base_of_v<Base, P>, "the callback must return a std::shared_ptr to a Promise");
};

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Submits `fn` to `queue` (the queue stores small callables without allocating).
template <class Fn>
void submit(const std::shared_ptr<dispatch::DispatchQueue>& queue, Fn&& fn) {
  queue->async(std::forward<Fn>(fn));
}

struct ThenStep;
struct OtherwiseStep;
struct AnywayStep;
struct ThenMapStep;
struct OtherwiseMapErrorStep;
struct AnywayMapStep;
struct RecoverStep;
struct RecoverFlagStep;
template <class Step, class V, class F, class A, class E, class Fn>
struct LinkBlock;
template <class V, class F, class Handler>
class HandlerReceiver;

// The promise internals that the steps of a run reach.
struct PromiseAccess {
  // Runs `promise` once with `completion`, through the per-thread loop. `owner` is the promise when the
  // caller does not keep it alive for the whole run; it is empty when the run's own steps do (a step's
  // receiver holds the promise of its step, which holds every promise above it).
  template <class V, class F>
  static void run(const Promise<V, F>& promise, const std::shared_ptr<const Promise<V, F>>& owner,
                  PromiseCompletion<V, F>&& completion) {
    bounce([&] { promise.block_(promise, owner, std::move(completion)); },
           [&] {
             return Task([promise = &promise, owner, completion = std::move(completion)]() mutable {
               promise->block_(*promise, owner, std::move(completion));
             });
           });
  }
  template <class V, class F>
  static void run(const std::shared_ptr<const Promise<V, F>>& owner, PromiseCompletion<V, F>&& completion) {
    run(*owner, owner, std::move(completion));
  }

  template <class V, class F>
  static PromiseCompletion<V, F> completion(Ref<Receiver<V, F>>&& receiver) noexcept {
    return PromiseCompletion<V, F>(std::move(receiver));
  }
};

}  // namespace detail

// The completion handed to a promise's block: call it with the outcome. It may be copied, kept and called
// later from any thread; each call delivers one outcome down the chain, so blocks call it exactly once.
template <class Value, class Failure>
class PromiseCompletion {
 public:
  using ResultType = Result<Value, Failure>;

  // A completion that drops every outcome.
  PromiseCompletion() noexcept = default;

  // A completion that hands each outcome to `handler` on the thread that delivers it.
  template <class Handler>
  requires(
      !std::is_same_v<std::decay_t<Handler>, PromiseCompletion> &&
      std::is_invocable_v<std::decay_t<Handler>&, ResultType&&>) explicit PromiseCompletion(Handler&& handler)
      : receiver_(detail::Ref<detail::Receiver<Value, Failure>>::adopt(
            new detail::HandlerReceiver<Value, Failure, std::decay_t<Handler>>(std::forward<Handler>(handler),
                                                                               nullptr))) {}

  // Delivers an outcome. May be called from any thread.
  void operator()(ResultType result) const {
    if (!receiver_) return;
    detail::bounce([&] { receiver_->receive(std::move(result)); },
                   [&] {
                     return detail::Task([receiver = receiver_, result = std::move(result)]() mutable {
                       receiver->receive(std::move(result));
                     });
                   });
  }

  // False for a completion that drops every outcome.
  explicit operator bool() const noexcept { return static_cast<bool>(receiver_); }

 private:
  friend struct detail::PromiseAccess;
  explicit PromiseCompletion(detail::Ref<detail::Receiver<Value, Failure>> receiver) noexcept
      : receiver_(std::move(receiver)) {}

  detail::Ref<detail::Receiver<Value, Failure>> receiver_;
};

// A lazy asynchronous result, shared by reference: an immutable description of work that any thread may
// run, also several times at once; runs do not interact. Create one with `async`, `onQueue`, `sync`,
// `value` or `error`, chain it with the combinators and run it with `finally`.
//
// Every combinator takes an optional queue (a null queue means none) on which its callback runs. A
// callback that yields an outcome may fail by throwing an error of the failure type of the step it yields
// (with `AnyError`: any framework error); throwing anything else is a programming error that stops the
// process.
template <class Value, class Failure>
class Promise : public foundation::Object, public std::enable_shared_from_this<Promise<Value, Failure>> {
  static_assert(std::is_base_of_v<foundation::Error, Failure>,
                "a Promise's failure must be a foundation::Error");

 public:
  using ValueType = Value;
  using FailureType = Failure;
  using ResultType = Result<Value, Failure>;
  using Completion = PromiseCompletion<Value, Failure>;
  using Queue = std::shared_ptr<dispatch::DispatchQueue>;

 private:
  // A run's work: called with the promise, its owner (see `detail::PromiseAccess::run`) and the completion.
  using Owner = std::shared_ptr<const Promise>;
  using BlockFunction = detail::InlineFunction<void(const Promise&, const Owner&, Completion&&)>;
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made by the factories and combinators only (`Key` is private).
  Promise(Key, BlockFunction&& block) : block_(std::move(block)) {}
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;
  ~Promise() override = default;

  // ----- Constructors: each run calls the block once.

  // Each run calls `asyncBlock(completion)` synchronously on the running thread; the promise settles when
  // the block calls the completion.
  template <class AsyncBlock>
  [[nodiscard]] static std::shared_ptr<Promise> async(AsyncBlock&& asyncBlock) {
    static_assert(std::is_invocable_v<std::decay_t<AsyncBlock>&, Completion&&>,
                  "the block takes the promise's completion");
    return make(AsyncAdapter<std::decay_t<AsyncBlock>>{std::forward<AsyncBlock>(asyncBlock)});
  }

  // Each run submits to `onQueue` a block that calls `asyncBlock(completion)`: the block always runs later,
  // on the queue, even when the run starts on that queue. Throws `std::invalid_argument` for a null queue.
  template <class AsyncBlock>
  [[nodiscard]] static std::shared_ptr<Promise> onQueue(Queue onQueue, AsyncBlock&& asyncBlock) {
    static_assert(std::is_invocable_v<std::decay_t<AsyncBlock>&, Completion&&>,
                  "the block takes the promise's completion");
    if (!onQueue) throw std::invalid_argument("Promise::onQueue needs a queue");
    return make(
        OnQueueAdapter<std::decay_t<AsyncBlock>>{std::move(onQueue), std::forward<AsyncBlock>(asyncBlock)});
  }

  // Each run calls `syncBlock()` on the running thread: its return value (nothing, for the empty value)
  // fulfils the promise, a thrown `Failure` fails it.
  template <class SyncBlock>
  [[nodiscard]] static std::shared_ptr<Promise> sync(SyncBlock&& syncBlock) {
    using Returned = std::remove_cvref_t<std::invoke_result_t<std::decay_t<SyncBlock>&>>;
    static_assert(std::is_same_v<detail::Lifted<Returned>, Value>, "the block returns the promise's value");
    return make([block = std::forward<SyncBlock>(syncBlock)](const Promise&, const Owner&,
                                                             Completion&& completion) mutable {
      completion(detail::attempt<Failure>(block));
    });
  }

  // A promise fulfilled with (a copy of) `value` on every run, synchronously.
  [[nodiscard]] static std::shared_ptr<Promise> value(Value value) {
    return make([value = std::move(value)](const Promise&, const Owner&, Completion&& completion) {
      completion(ResultType::success(value));
    });
  }
  [[nodiscard]] static std::shared_ptr<Promise> value() requires std::is_same_v<Value, foundation::Unit> {
    return value(foundation::Unit{});
  }

  // A promise failed with `error` on every run, synchronously.
  [[nodiscard]] static std::shared_ptr<Promise> error(Failure error) {
    return make([error = std::move(error)](const Promise&, const Owner&, Completion&& completion) {
      completion(ResultType::failure(error));
    });
  }

  // ----- Continuations: each returns a new promise whose run runs this one once.

  // On success calls `f(value)` and continues with the promise it returns (same failure type); a failure
  // passes on at once, on the thread where it arrived, without calling `f`.
  template <class Fn>
  [[nodiscard]] auto then(Queue onQueue, Fn&& f) const {
    using Next = typename detail::ReturnedPromise<detail::InvokeWithResult<std::decay_t<Fn>, Value>>::Base;
    static_assert(std::is_same_v<typename Next::FailureType, Failure>,
                  "then's callback returns a promise with the same failure type");
    return link<detail::ThenStep, typename Next::ValueType, Failure>(std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto then(Fn&& f) const {
    return then(nullptr, std::forward<Fn>(f));
  }

  // On failure calls `f(error)` and continues with the promise it returns (same value type); a success
  // passes on at once.
  template <class Fn>
  [[nodiscard]] auto otherwise(Queue onQueue, Fn&& f) const {
    using Next = typename detail::ReturnedPromise<detail::InvokeWithResult<std::decay_t<Fn>, Failure>>::Base;
    static_assert(std::is_same_v<typename Next::ValueType, Value>,
                  "otherwise's callback returns a promise with the same value type");
    return link<detail::OtherwiseStep, Value, typename Next::FailureType>(std::move(onQueue),
                                                                          std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto otherwise(Fn&& f) const {
    return otherwise(nullptr, std::forward<Fn>(f));
  }

  // Calls `f(result)` with either outcome and continues with the promise it returns.
  template <class Fn>
  [[nodiscard]] auto anyway(Queue onQueue, Fn&& f) const {
    using Next =
        typename detail::ReturnedPromise<detail::InvokeWithResult<std::decay_t<Fn>, ResultType>>::Base;
    return link<detail::AnywayStep, typename Next::ValueType, typename Next::FailureType>(
        std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto anyway(Fn&& f) const {
    return anyway(nullptr, std::forward<Fn>(f));
  }

  // On success transforms the value with `f` (returning nothing yields the empty value; returning a
  // promise makes that promise the value, unrun); a `Failure` thrown by `f` fails the new promise. A
  // failure passes on at once.
  template <class Fn>
  [[nodiscard]] auto thenMap(Queue onQueue, Fn&& f) const {
    using Mapped = detail::Lifted<detail::InvokeWithResult<std::decay_t<Fn>, Value>>;
    return link<detail::ThenMapStep, Mapped, Failure>(std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto thenMap(Fn&& f) const {
    return thenMap(nullptr, std::forward<Fn>(f));
  }

  // On failure replaces the error with the one `f(error)` returns; a success passes on at once.
  template <class Fn>
  [[nodiscard]] auto otherwiseMapError(Queue onQueue, Fn&& f) const {
    using Mapped = detail::InvokeWithResult<std::decay_t<Fn>, Failure>;
    static_assert(std::is_base_of_v<foundation::Error, Mapped>,
                  "otherwiseMapError's callback returns an error");
    return link<detail::OtherwiseMapErrorStep, Value, Mapped>(std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto otherwiseMapError(Fn&& f) const {
    return otherwiseMapError(nullptr, std::forward<Fn>(f));
  }

  // Replaces either outcome with the `Result` that `f(result)` returns. With a queue, every run goes
  // through it, also when this promise settled synchronously.
  template <class Fn>
  [[nodiscard]] auto anywayMap(Queue onQueue, Fn&& f) const {
    using Mapped = detail::InvokeWithResult<std::decay_t<Fn>, ResultType>;
    static_assert(toolkit::detail::IsResult<Mapped>::value, "anywayMap's callback returns a Result");
    return link<detail::AnywayMapStep, typename Mapped::ValueType, typename Mapped::FailureType>(
        std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto anywayMap(Fn&& f) const {
    return anywayMap(nullptr, std::forward<Fn>(f));
  }

  // On failure asks `when(error)` for a value to succeed with instead. Two forms, told apart by what
  // `when` returns:
  // - `std::optional<Value>`: a value fulfils the promise; none keeps the original error.
  // - `std::pair<bool, std::optional<Value>>`: the promise becomes a `Promise<std::optional<Value>,
  //   Failure>`; true fulfils it with the optional value (absent included), false keeps the original error
  //   and discards the value. A success passes on wrapped as present.
  // A success passes on at once without calling `when`.
  template <class Fn>
  [[nodiscard]] auto recover(Queue onQueue, Fn&& when) const {
    using Returned = detail::InvokeWithResult<std::decay_t<Fn>, const Failure&>;
    if constexpr (detail::IsPair<Returned>::value) {
      static_assert(std::is_same_v<Returned, std::pair<bool, std::optional<Value>>>,
                    "recover's flag form returns std::pair<bool, std::optional<Value>>");
      return link<detail::RecoverFlagStep, std::optional<Value>, Failure>(std::move(onQueue),
                                                                          std::forward<Fn>(when));
    } else {
      static_assert(std::is_same_v<Returned, std::optional<Value>>,
                    "recover's callback returns std::optional<Value>");
      return link<detail::RecoverStep, Value, Failure>(std::move(onQueue), std::forward<Fn>(when));
    }
  }
  template <class Fn>
  [[nodiscard]] auto recover(Fn&& when) const {
    return recover(nullptr, std::forward<Fn>(when));
  }

  // ----- Consumers.

  // Runs the promise once and discards the outcome.
  void finally() const {
    auto self = this->shared_from_this();
    detail::runInScope([&] { detail::PromiseAccess::run(self, Completion()); });
  }

  // Runs the promise once and hands the outcome to `handler(result)`: on `onQueue` when given, else on the
  // thread of the chain's last completion. Work that completes synchronously has completed, and a handler
  // without a queue has been called, when this returns.
  template <class Handler>
  void finally(Queue onQueue, Handler&& handler) const {
    static_assert(std::is_invocable_v<std::decay_t<Handler>&, ResultType&&>,
                  "the handler takes the promise's Result");
    auto self = this->shared_from_this();
    Completion completion =
        detail::PromiseAccess::completion(detail::Ref<detail::Receiver<Value, Failure>>::adopt(
            new detail::HandlerReceiver<Value, Failure, std::decay_t<Handler>>(std::forward<Handler>(handler),
                                                                               std::move(onQueue))));
    detail::runInScope([&] { detail::PromiseAccess::run(self, std::move(completion)); });
  }
  template <class Handler>
  void finally(Handler&& handler) const {
    finally(nullptr, std::forward<Handler>(handler));
  }

  // Runs the promise once with `completion`, for code that builds promises out of promises. Unlike
  // `finally` it does not wait for synchronous work when called inside another run on the same thread:
  // that run finishes it, which keeps long sequences of nested runs off the stack.
  void run(Completion completion) const {
    detail::PromiseAccess::run(this->shared_from_this(), std::move(completion));
  }

  // ----- Composition: promises made of several runs or several promises. Each run of the promise they
  // return starts from scratch; the promises given are run without a queue, so their outcomes arrive on
  // the thread that completes them. Null promises throw `std::invalid_argument`.

  // Runs `promise` until `when(result)` answers false, and delivers the last attempt's outcome. `when`
  // takes the attempt's `const Result&` and answers either a `bool` or a promise of a `bool` (then a
  // failure of that promise, like false, ends the retries); it runs on the thread that completed the
  // attempt and must not throw. With a positive `delay` (seconds) each further attempt starts on the
  // global queue after that delay, otherwise at once on the completing thread (in a loop, not nested, so
  // synchronous attempts do not deepen the stack). A `timeout` (seconds) is counted from the start of
  // each run and belongs to that run alone: once it has passed, the run starts no further attempt, but it
  // never cuts an attempt short, and the attempt that is running or waiting out its delay when it passes
  // is delivered whatever `when` answers.
  template <class When>
  [[nodiscard]] static std::shared_ptr<Promise> retry(std::shared_ptr<const Promise> promise, When&& when, double delay,
                                        std::optional<double> timeout,
                                        std::shared_ptr<TimeSource> timeSource = TimeSource::system());

  // Runs every promise at once, in list order on the running thread, and succeeds with all their outcomes
  // in the order they completed (not in list order) once the last one has completed. It never fails; an
  // empty list succeeds with an empty list at once; a promise that never completes keeps it pending.
  [[nodiscard]] static std::shared_ptr<Promise<std::vector<ResultType>, Failure>> withParallel(
      const std::vector<std::shared_ptr<Promise>>& parallel);

  // Runs the promises one after another, each once the previous one has delivered, and succeeds with all
  // their outcomes in list order. It never fails.
  [[nodiscard]] static std::shared_ptr<Promise<std::vector<ResultType>, Failure>> withSequence(
      const std::vector<std::shared_ptr<Promise>>& sequence);

  // Runs the promises one after another and succeeds with their values in list order; the first failure
  // fails it at once, and the promises after that one are not run.
  [[nodiscard]] static std::shared_ptr<Promise<std::vector<Value>, Failure>> chain(
      const std::vector<std::shared_ptr<Promise>>& sequence);

  // Tries the promises one after another until one succeeds, and succeeds with its value; the promises
  // after it are not run. When all fail it fails with the last failure; an empty list fails with
  // `initialError`.
  [[nodiscard]] static std::shared_ptr<Promise> chainFail(Failure initialError,
                                            const std::vector<std::shared_ptr<Promise>>& sequence);

  // Each run succeeds `seconds` after it starts, on the global queue. It never fails.
  [[nodiscard]] static std::shared_ptr<Promise> delay(double seconds,
                                        std::shared_ptr<TimeSource> timeSource = TimeSource::system())
    requires std::is_same_v<Value, foundation::Unit>;

 protected:
  // For promise types derived from this one (create them with `std::make_shared`): each run calls
  // `asyncBlock(completion)` as `async` does.
  template <class AsyncBlock>
  requires(
      !std::is_base_of_v<Promise, std::decay_t<AsyncBlock>> &&
      std::is_invocable_v<std::decay_t<AsyncBlock>&, Completion&&>) explicit Promise(AsyncBlock&& asyncBlock)
      : block_(AsyncAdapter<std::decay_t<AsyncBlock>>{std::forward<AsyncBlock>(asyncBlock)}) {}

 private:
  friend struct detail::PromiseAccess;
  template <class, class>
  friend class Promise;

  template <class Block>
  struct AsyncAdapter {
    Block block;
    void operator()(const Promise&, const Owner&, Completion&& completion) { block(std::move(completion)); }
  };

  template <class Block>
  struct OnQueueAdapter {
    Queue queue;
    Block block;
    void operator()(const Promise&, const Owner& owner, Completion&& completion) {
      // The owner, or else the completion, keeps this adapter alive until the submitted block has run.
      detail::submit(queue, [owner, adapter = this, completion = std::move(completion)]() mutable {
        adapter->block(std::move(completion));
      });
    }
  };

  template <class Block>
  static std::shared_ptr<Promise> make(Block&& block) {
    return std::allocate_shared<Promise>(detail::PoolAllocator<Promise>(), Key{},
                                         BlockFunction(std::forward<Block>(block)));
  }

  template <class Step, class NextValue, class NextFailure, class Fn>
  std::shared_ptr<Promise<NextValue, NextFailure>> link(Queue queue, Fn&& f) const {
    using Block = detail::LinkBlock<Step, Value, Failure, NextValue, NextFailure, std::decay_t<Fn>>;
    return Promise<NextValue, NextFailure>::make(
        Block{this->shared_from_this(), std::move(queue), std::forward<Fn>(f)});
  }

  mutable BlockFunction block_;
};

namespace detail {

// Hands each outcome to a handler, directly or through a queue; receives on any thread.
template <class V, class F, class Handler>
class HandlerReceiver final : public Receiver<V, F> {
 public:
  template <class H>
  HandlerReceiver(H&& handler, std::shared_ptr<dispatch::DispatchQueue> queue)
      : handler_(std::forward<H>(handler)), queue_(std::move(queue)) {}

  void receive(Result<V, F>&& result) override {
    if (queue_) {
      submit(queue_, [self = Ref<HandlerReceiver>::retain(this), result = std::move(result)]() mutable {
        self->handler_(std::move(result));
      });
      return;
    }
    handler_(std::move(result));
  }

 private:
  Handler handler_;
  std::shared_ptr<dispatch::DispatchQueue> queue_;
};

// Runs the promise a callback returned, handing its outcome on; a failure thrown by the callback goes on
// as is.
template <class P, class A, class E>
void continueWith(Result<std::shared_ptr<P>, E>&& next, const PromiseCompletion<A, E>& down,
                  const char* combinator) {
  if (E* error = next.ifFailure()) {
    down(Result<A, E>::failure(std::move(*error)));
    return;
  }
  std::shared_ptr<P>& promise = *next.ifSuccess();
  if (!promise) returnedNoPromise(combinator);
  PromiseAccess::run(std::shared_ptr<const Promise<A, E>>(std::move(promise)), PromiseCompletion<A, E>(down));
}

// The steps: which outcomes a combinator handles, how it passes on the others, and what it does.

struct OnSuccess {
  static constexpr bool kHandlesAll = false;
  template <class V, class F>
  static bool handles(const Result<V, F>& result) {
    return result.ifSuccess() != nullptr;
  }
  template <class A, class E, class V, class F>
  static Result<A, E> passOn(Result<V, F>&& result) {
    return Result<A, E>::failure(std::move(*result.ifFailure()));
  }
};

struct OnFailure {
  static constexpr bool kHandlesAll = false;
  template <class V, class F>
  static bool handles(const Result<V, F>& result) {
    return result.ifFailure() != nullptr;
  }
  template <class A, class E, class V, class F>
  static Result<A, E> passOn(Result<V, F>&& result) {
    return Result<A, E>::success(std::move(*result.ifSuccess()));
  }
};

struct OnEither {
  static constexpr bool kHandlesAll = true;
};

struct ThenStep : OnSuccess {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(*result.ifSuccess())); }), down, "then");
  }
};

struct OtherwiseStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(*result.ifFailure())); }), down,
                 "otherwise");
  }
};

struct AnywayStep : OnEither {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(result)); }), down, "anyway");
  }
};

struct ThenMapStep : OnSuccess {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    down(attempt<E>([&] { return invokeWith(f, std::move(*result.ifSuccess())); }));
  }
};

struct OtherwiseMapErrorStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto mapped = attempt<E>([&] { return invokeWith(f, std::move(*result.ifFailure())); });
    E* error = mapped.ifSuccess() != nullptr ? mapped.ifSuccess() : mapped.ifFailure();
    down(Result<A, E>::failure(std::move(*error)));
  }
};

struct AnywayMapStep : OnEither {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto mapped = attempt<E>([&] { return invokeWith(f, std::move(result)); });
    if (E* error = mapped.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else {
      down(std::move(*mapped.ifSuccess()));
    }
  }
};

struct RecoverStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto recovered = attempt<E>([&] { return invokeWith(f, std::as_const(*result.ifFailure())); });
    if (E* error = recovered.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else if (std::optional<V>& value = *recovered.ifSuccess()) {
      down(Result<A, E>::success(std::move(*value)));
    } else {
      down(Result<A, E>::failure(std::move(*result.ifFailure())));
    }
  }
};

struct RecoverFlagStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto recovered = attempt<E>([&] { return invokeWith(f, std::as_const(*result.ifFailure())); });
    if (E* error = recovered.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else if (recovered.ifSuccess()->first) {
      down(Result<A, E>::success(std::move(recovered.ifSuccess()->second)));
    } else {
      down(Result<A, E>::failure(std::move(*result.ifFailure())));
    }
  }
};

template <class Step, class V, class F, class A, class E, class Fn>
struct LinkBlock;

// One run's step of a combinator: receives the source's outcome, on any thread, and continues as the step
// says.
template <class Step, class V, class F, class A, class E, class Fn>
class LinkReceiver final : public Receiver<V, F> {
 public:
  LinkReceiver(const std::shared_ptr<const Promise<A, E>>& owner, LinkBlock<Step, V, F, A, E, Fn>& link,
               PromiseCompletion<A, E>&& down)
      : owner_(owner), link_(link), down_(std::move(down)) {}

  void receive(Result<V, F>&& result) override {
    if constexpr (!Step::kHandlesAll) {
      if (!Step::handles(result)) {
        down_(Step::template passOn<A, E>(std::move(result)));
        return;
      }
    }
    if (link_.queue) {
      submit(link_.queue, [self = Ref<LinkReceiver>::retain(this), result = std::move(result)]() mutable {
        self->proceed(std::move(result));
      });
      return;
    }
    proceed(std::move(result));
  }

 private:
  void proceed(Result<V, F>&& result) { Step::proceed(link_.f, std::move(result), down_); }

  std::shared_ptr<const Promise<A, E>> owner_;  // when set, keeps `link_` alive for the run
  LinkBlock<Step, V, F, A, E, Fn>& link_;
  PromiseCompletion<A, E> down_;
};

// The block of a combinator's promise: runs the source with a receiver of this step. Immutable once made;
// runs on any thread.
template <class Step, class V, class F, class A, class E, class Fn>
struct LinkBlock {
  std::shared_ptr<const Promise<V, F>> source;
  std::shared_ptr<dispatch::DispatchQueue> queue;
  Fn f;

  template <class G>
  LinkBlock(std::shared_ptr<const Promise<V, F>> source, std::shared_ptr<dispatch::DispatchQueue> queue,
            G&& f)
      : source(std::move(source)), queue(std::move(queue)), f(std::forward<G>(f)) {}
  LinkBlock(LinkBlock&&) noexcept(std::is_nothrow_move_constructible_v<Fn>) = default;
  // A promise made by a combinator holds its source: dropping the last promise of a long chain would
  // otherwise destroy the chain recursively.
  ~LinkBlock() {
    if (source) releaseShallowly(std::shared_ptr<const void>(std::move(source)));
  }

  void operator()(const Promise<A, E>&, const std::shared_ptr<const Promise<A, E>>& owner,
                  PromiseCompletion<A, E>&& down) {
    auto* receiver = new LinkReceiver<Step, V, F, A, E, Fn>(owner, *this, std::move(down));
    // The receiver (or whoever keeps this promise alive) keeps the source alive: no owner for it.
    PromiseAccess::run(*source, std::shared_ptr<const Promise<V, F>>(),
                       PromiseAccess::completion(Ref<Receiver<V, F>>::adopt(receiver)));
  }
};

}  // namespace detail

}  // namespace toolkit

// The composition members of `Promise` (`retry`, `withParallel`, `withSequence`, `chain`, `chainFail`,
// `delay`) are defined there.
#include "ToolKit/PromiseComposition.h"
