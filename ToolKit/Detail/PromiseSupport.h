#pragma once

// How promise callbacks are called ("ToolKit/Promise.h"): their results and failures, the promise a
// callback returns, and the internals a run's steps reach. Private to the promises.

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Detail/PromiseRuntime.h"
#include "ToolKit/Result.h"

namespace toolkit {

template <class Value, class Failure>
class Promise;
template <class Value, class Failure>
class PromiseCompletion;

namespace detail {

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
    static_assert(kAlwaysFalse<Fn>, "the callback cannot be called with this promise's value, error or result");
  }
}

template <class Fn, class Arg>
using InvokeWithResult = std::remove_cvref_t<decltype(invokeWith(std::declval<Fn&>(), std::declval<Arg&&>()))>;

// Stops the process: a callback failed with an exception that is not of the promise's failure type. Called
// inside a `catch` block.
[[noreturn]] void failedWithForeignError(const std::type_info& expected);
// Stops the process: a callback that must return a promise returned none.
[[noreturn]] void returnedNoPromise(const char* combinator);

// The exception being handled as a failure of type `E` (any framework error when `E` is `AnyError`); any
// other thrown value, platform and foreign exceptions included, stops the process (the rule of thrown
// values is in "Platform/Foundation/FatalError.h"). Called inside a `catch` block.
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

}  // namespace toolkit
