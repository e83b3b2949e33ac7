#pragma once

// Thread rules checked at run time. A class whose comment says it belongs to the main thread or to one
// queue calls a precondition at its entry points; a call from another thread then stops the process
// with "Fatal error: <function> must be called on <the main thread | queue <label>>" instead of racing
// silently. The checks are compiled into debug and sanitizer builds (the build defines
// MOSAICORE_THREAD_CHECKS there) and out of release builds, where a precondition costs nothing.

#include <source_location>

#include "Platform/Dispatch/Dispatch.h"

namespace dispatch {

#if defined(MOSAICORE_THREAD_CHECKS)
inline constexpr bool kThreadChecks = true;
#else
inline constexpr bool kThreadChecks = false;
#endif

namespace detail {
// Stops the process: `function` ran on the wrong thread; `expected` says which one it belongs to.
[[noreturn]] void threadPreconditionFailed(const char* function, const char* expected);
[[noreturn]] void queuePreconditionFailed(const char* function, const DispatchQueue& queue);
}  // namespace detail

// Stops the process unless the calling thread is the main thread. Any thread may call it.
inline void preconditionOnMainThread(std::source_location where = std::source_location::current()) {
  if constexpr (kThreadChecks) {
    if (!isMainThread()) detail::threadPreconditionFailed(where.function_name(), "the main thread");
  }
}

// Stops the process unless the calling thread is running a block of `queue` (for the main queue: unless
// it is the main thread). Any thread may call it.
inline void preconditionOnQueue(const DispatchQueue& queue,
                                std::source_location where = std::source_location::current()) {
  if constexpr (kThreadChecks) {
    if (!queue.isCurrent()) detail::queuePreconditionFailed(where.function_name(), queue);
  }
}

}  // namespace dispatch
