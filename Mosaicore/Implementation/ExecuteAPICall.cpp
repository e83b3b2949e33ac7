#include "Mosaicore/Implementation/ExecuteAPICall.h"

#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

// The code of an authorisation prompt the user cancelled, in whatever domain the error comes.
constexpr std::int64_t kAuthorizationCanceledCode = 9;

}  // namespace

foundation::NSError currentExceptionAsNSError() noexcept {
  try {
    return foundation::AnyError::fromCurrentException().nsError();
  } catch (...) {
    // Bridging itself failed (out of memory): still report a failure, never let it escape the queue.
    return foundation::NSError(foundation::kForeignExceptionErrorDomain, 1);
  }
}

void executeAPICall(const std::shared_ptr<dispatch::DispatchQueue>& queue, APICallReporting reporting,
                    AuthCanceledHandling authCanceled, APICallCompletion completion, std::function<void()> block) {
  if (!queue) detail::missingQueue();
  queue->async([reporting, authCanceled, completion = std::move(completion), block = std::move(block)]() mutable {
    APICallResult result = APICallResult::success();
    try {
      block();  // an empty block throws, and is reported as a failure
    } catch (...) {
      foundation::NSError error = currentExceptionAsNSError();
      // An authorisation the user cancelled counts as a normal return when the caller asked for that.
      bool ignored = authCanceled == AuthCanceledHandling::countsAsSuccess && error.code == kAuthorizationCanceledCode;
      if (!ignored) result = APICallResult::failure(std::move(error));
    }
    if (reporting == APICallReporting::failuresOnly && result.ifSuccess()) return;
    dispatch::DispatchQueue::main()->async(
        [completion = std::move(completion), block = std::move(block), result = std::move(result)]() mutable {
          if (completion) completion(std::move(result));
        });
  });
}

void executeAPICall(const std::shared_ptr<dispatch::DispatchQueue>& queue, bool handleOnlyException,
                    bool ignoreAuthCanceled, APICallCompletion completion, std::function<void()> block) {
  executeAPICall(queue, handleOnlyException ? APICallReporting::failuresOnly : APICallReporting::everyOutcome,
                 authCanceledHandling(ignoreAuthCanceled), std::move(completion), std::move(block));
}

namespace detail {

void missingQueue() { foundation::fatalError("executeAPICall needs a queue to run the back-end call on"); }

}  // namespace detail

}  // namespace mosaicore
