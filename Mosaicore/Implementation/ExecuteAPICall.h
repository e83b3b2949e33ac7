#pragma once

// The frame of every blocking back-end call: it runs the call on a worker's queue and reports the
// outcome on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Result.h"

namespace mosaicore {

// The outcome of a back-end call that answers nothing.
using APICallResult = toolkit::Result<foundation::Unit, foundation::NSError>;
using APICallCompletion = std::function<void(APICallResult)>;

// The exception being handled, bridged by `foundation::AnyError::fromCurrentException`, as an `NSError`:
// a framework error as it bridges itself, a platform exception with the empty domain and code 0, anything
// else in `foundation::kForeignExceptionErrorDomain` with code 1. Call it only inside a `catch` block.
foundation::NSError currentExceptionAsNSError() noexcept;

// Whether the completion of a back-end call hears of a call that succeeded.
enum class APICallReporting {
  everyOutcome,  // success and failure
  failuresOnly,  // no call at all for a success
};

// Whether an authorisation the user cancelled (code 9, in any domain) counts as a success.
enum class AuthCanceledHandling {
  isFailure,
  countsAsSuccess,
};

// The handling that a caller's `ignoreAuthCanceled` flag asks for.
constexpr AuthCanceledHandling authCanceledHandling(bool ignoreAuthCanceled) {
  return ignoreAuthCanceled ? AuthCanceledHandling::countsAsSuccess : AuthCanceledHandling::isFailure;
}

// Runs `block` on `queue` (submitted asynchronously; this returns at once) and calls `completion` on the
// main queue with its outcome, at most once and never before this call has returned:
// - the block returns: success, or no call at all for `APICallReporting::failuresOnly`;
// - the block throws an error of code 9 (an authorisation the user cancelled), in any domain, with
//   `AuthCanceledHandling::countsAsSuccess`: as if it had returned;
// - the block throws anything else: failure with what it threw as an `NSError` (bridged as
//   `currentExceptionAsNSError` says), whatever the flags say.
// Calls made on one serial queue run, and complete, in the order they were made. The block and the
// completion stay alive until the completion has run. May be called from any thread; `queue` must not be
// null.
void executeAPICall(const std::shared_ptr<dispatch::DispatchQueue>& queue, APICallReporting reporting,
                    AuthCanceledHandling authCanceled, APICallCompletion completion, std::function<void()> block);
// The same with the two flags as Booleans: `handleOnlyException` asks for failures only,
// `ignoreAuthCanceled` counts a cancelled authorisation as a success.
void executeAPICall(const std::shared_ptr<dispatch::DispatchQueue>& queue, bool handleOnlyException,
                    bool ignoreAuthCanceled, APICallCompletion completion, std::function<void()> block);

namespace detail {

[[noreturn]] void missingQueue();

template <class T>
using APICallValue = std::conditional_t<std::is_void_v<T>, foundation::Unit, T>;

}  // namespace detail

// Runs `block` (returning a value, or nothing for a `foundation::Unit` result) on `queue` and calls
// `completion` on the main queue with its value, or with what it threw as an `NSError`; no error is
// treated as success. Returns at once. May be called from any thread; `queue` must not be null.
template <class Completion, class Block>
requires std::is_invocable_v<Block&>
void executeAPICall(const std::shared_ptr<dispatch::DispatchQueue>& queue, Completion completion, Block block) {
  using Value = detail::APICallValue<std::invoke_result_t<Block&>>;
  using ValueResult = toolkit::Result<Value, foundation::NSError>;
  static_assert(std::is_invocable_v<Completion&, ValueResult>,
                "the completion takes a Result of the block's value and an NSError");
  if (!queue) detail::missingQueue();
  queue->async([completion = std::move(completion), block = std::move(block)]() mutable {
    std::optional<ValueResult> result;
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Block&>>) {
        block();
        result.emplace(ValueResult::success(foundation::Unit{}));
      } else {
        result.emplace(ValueResult::success(block()));
      }
    } catch (...) {
      result.emplace(ValueResult::failure(currentExceptionAsNSError()));
    }
    dispatch::DispatchQueue::main()->async([completion = std::move(completion), block = std::move(block),
                                            result = std::move(*result)]() mutable { completion(std::move(result)); });
  });
}

}  // namespace mosaicore
