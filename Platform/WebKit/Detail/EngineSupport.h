#pragma once

// Pieces the page engines share: the error of a stopped or replaced load, and decision handlers that the
// delegate may call from any thread, once.

#include <atomic>
#include <functional>
#include <memory>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/WebKit/WebKitTypes.h"

namespace webkit::detail {

inline foundation::NSError cancelledError(const URLRequest& request) {
  return foundation::NSError(URLErrorDomain, URLErrorCode::cancelled,
                             {{"NSErrorFailingURLStringKey", request.url.absoluteString()}});
}

// A decision handler that the delegate may call from any thread, once: the decision is taken on the main
// queue, later calls are ignored.
template <class Policy>
std::function<void(Policy)> onceOnMain(std::function<void(Policy)> decide) {
  auto called = std::make_shared<std::atomic<bool>>(false);
  return [called, decide = std::move(decide)](Policy policy) {
    if (called->exchange(true)) return;
    dispatch::DispatchQueue::main()->async([decide, policy] { decide(policy); });
  };
}

}  // namespace webkit::detail
