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

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Detail/PromiseRuntime.h"
#include "ToolKit/Detail/PromiseSupport.h"
#include "ToolKit/Result.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

// The completion handed to a promise's block: call it with the outcome. It may be copied, kept and called
// later from any thread; each call delivers one outcome down the chain, so blocks call it exactly once.
template <class Value, class Failure>
class PromiseCompletion {
 public:
  using ResultType = Result<Value, Failure>;

  // A completion that drops every outcome.
  PromiseCompletion() noexcept = default;

  // A completion that hands each outcome to `handler` on the thread that delivers it. (The constraint
  // leaves copies and moves to their own constructors.)
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class Handler>
  requires(!std::is_same_v<std::decay_t<Handler>, PromiseCompletion> &&
           std::is_invocable_v<std::decay_t<Handler>&, ResultType&&>) explicit PromiseCompletion(Handler&& handler)
      : receiver_(detail::Ref<detail::Receiver<Value, Failure>>::adopt(
            new detail::HandlerReceiver<Value, Failure, std::decay_t<Handler>>(std::forward<Handler>(handler),
                                                                               nullptr))) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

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
  static_assert(std::is_base_of_v<foundation::Error, Failure>, "a Promise's failure must be a foundation::Error");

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
  // on the queue, even when the run starts on that queue. A null queue stops the process.
  template <class AsyncBlock>
  [[nodiscard]] static std::shared_ptr<Promise> onQueue(Queue onQueue, AsyncBlock&& asyncBlock) {
    static_assert(std::is_invocable_v<std::decay_t<AsyncBlock>&, Completion&&>,
                  "the block takes the promise's completion");
    if (!onQueue) foundation::fatalError("Promise::onQueue needs a queue");
    return make(OnQueueAdapter<std::decay_t<AsyncBlock>>{std::move(onQueue), std::forward<AsyncBlock>(asyncBlock)});
  }

  // Each run calls `syncBlock()` on the running thread: its return value (nothing, for the empty value)
  // fulfils the promise, a thrown `Failure` fails it.
  template <class SyncBlock>
  [[nodiscard]] static std::shared_ptr<Promise> sync(SyncBlock&& syncBlock) {
    using Returned = std::remove_cvref_t<std::invoke_result_t<std::decay_t<SyncBlock>&>>;
    static_assert(std::is_same_v<detail::Lifted<Returned>, Value>, "the block returns the promise's value");
    return make(
        [block = std::forward<SyncBlock>(syncBlock)](const Promise&, const Owner&, Completion&& completion) mutable {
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
    return link<detail::OtherwiseStep, Value, typename Next::FailureType>(std::move(onQueue), std::forward<Fn>(f));
  }
  template <class Fn>
  [[nodiscard]] auto otherwise(Fn&& f) const {
    return otherwise(nullptr, std::forward<Fn>(f));
  }

  // Calls `f(result)` with either outcome and continues with the promise it returns.
  template <class Fn>
  [[nodiscard]] auto anyway(Queue onQueue, Fn&& f) const {
    using Next = typename detail::ReturnedPromise<detail::InvokeWithResult<std::decay_t<Fn>, ResultType>>::Base;
    return link<detail::AnywayStep, typename Next::ValueType, typename Next::FailureType>(std::move(onQueue),
                                                                                          std::forward<Fn>(f));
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
    static_assert(std::is_base_of_v<foundation::Error, Mapped>, "otherwiseMapError's callback returns an error");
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
    return link<detail::AnywayMapStep, typename Mapped::ValueType, typename Mapped::FailureType>(std::move(onQueue),
                                                                                                 std::forward<Fn>(f));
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
      return link<detail::RecoverFlagStep, std::optional<Value>, Failure>(std::move(onQueue), std::forward<Fn>(when));
    } else {
      static_assert(std::is_same_v<Returned, std::optional<Value>>, "recover's callback returns std::optional<Value>");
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
    static_assert(std::is_invocable_v<std::decay_t<Handler>&, ResultType&&>, "the handler takes the promise's Result");
    auto self = this->shared_from_this();
    Completion completion = detail::PromiseAccess::completion(detail::Ref<detail::Receiver<Value, Failure>>::adopt(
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
  void run(Completion completion) const { detail::PromiseAccess::run(this->shared_from_this(), std::move(completion)); }

  // ----- Composition: promises made of several runs or several promises. Each run of the promise they
  // return starts from scratch; the promises given are run without a queue, so their outcomes arrive on
  // the thread that completes them. A null promise stops the process.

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
  [[nodiscard]] static std::shared_ptr<Promise> delay(
      double seconds,
      std::shared_ptr<TimeSource> timeSource = TimeSource::system()) requires std::is_same_v<Value, foundation::Unit>;

 protected:
  // For promise types derived from this one (create them with `std::make_shared`): each run calls
  // `asyncBlock(completion)` as `async` does. (The constraint leaves copies and moves to their own
  // constructors.)
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class AsyncBlock>
  requires(!std::is_base_of_v<Promise, std::decay_t<AsyncBlock>> &&
           std::is_invocable_v<std::decay_t<AsyncBlock>&, Completion&&>) explicit Promise(AsyncBlock&& asyncBlock)
      : block_(AsyncAdapter<std::decay_t<AsyncBlock>>{std::forward<AsyncBlock>(asyncBlock)}) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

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

}  // namespace toolkit

// The steps of a run, which use the promise types defined above.
#include "ToolKit/Detail/PromiseSteps.h"

// The composition members of `Promise` (`retry`, `withParallel`, `withSequence`, `chain`, `chainFail`,
// `delay`) are defined there.
#include "ToolKit/PromiseComposition.h"
