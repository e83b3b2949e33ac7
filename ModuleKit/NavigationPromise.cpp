/*
 * Turns the callback-style navigation functions into promises. Each factory moves its arguments
 * into a closure that the promise runs on the main queue, and the closure submits the request with
 * a completion made by `settling`. That completion maps the rejection reason to success or to a
 * `NavigationError` through `fromRejection`. `ensureNavigation` adds no request of its own: it
 * wraps the `navigate` promise in a retry.
 */
#include "ModuleKit/NavigationPromise.h"

#include <atomic>
#include <memory>
#include <utility>

#include "ModuleKit/NavigationFunctions.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ToolKit/PromiseComposition.h"

namespace modulekit {

// An empty result means success to `settling`, so a value outside the listed cases must not end up
// empty: the return after the switch turns it into `unavailable`.
std::optional<NavigationError> NavigationError::fromRejection(RoutingRejectionReason reason) {
  switch (reason) {
    case RoutingRejectionReason::resigned:
      return std::nullopt;
    case RoutingRejectionReason::navigatorBusy:
      return navigatorBusy();
    case RoutingRejectionReason::viewControllerBusy:
      return viewControllerBusy();
    case RoutingRejectionReason::unavailable:
      return unavailable();
  }
  return unavailable();
}

std::string NavigationError::description() const {
  switch (code_) {
    case Code::navigatorBusy:
      return "The navigator is busy with a screen transition";
    case Code::viewControllerBusy:
      return "The shown screen refused to give up its window";
    case Code::unavailable:
      return "The route is unavailable";
  }
  return "Navigation failed";
}

// The number of the enum case becomes the error's code, so `viewControllerBusy` gives code 1.
// Renumbering `Code` changes what readers of the `NSError` see.
foundation::NSError NavigationError::nsError() const {
  return foundation::NSError(kNavigationErrorDomain, static_cast<std::int64_t>(code_),
                             {{foundation::NSLocalizedDescriptionKey, description()}});
}

namespace {

using Promise = NavigationPromise::Promise;

// The completion of a request that settles a promise run, once: a vetoed request that its screen resumes
// calls the same completion again, and the run has settled by then. The flag is shared by every copy.
NavigationCompletionHandler settling(Promise::Completion completion) {
  return [completion = std::move(completion),
          settled = std::make_shared<std::atomic<bool>>(false)](RoutingRejectionReason reason) {
    // `exchange` returns the earlier value, so the first call gets false and goes on, and later
    // ones get true and leave, even when two calls race on different threads.
    if (settled->exchange(true, std::memory_order_acq_rel)) return;
    if (auto error = NavigationError::fromRejection(reason)) {
      completion(Promise::ResultType::failure(std::move(*error)));
    } else {
      completion(Promise::ResultType::success());
    }
  };
}

}  // namespace

std::shared_ptr<Promise> NavigationPromise::navigate(std::string toRoute, ContextDictionary withViewControllerParams,
                                                     std::optional<Transition> transition, bool makeKeyAndOrderFront,
                                                     bool activateApp) {
  // The closure is not mutable, so a run reads the captured arguments without moving them out, and
  // a second run submits the same values again.
  return Promise::onQueue(
      dispatch::DispatchQueue::main(),
      [toRoute = std::move(toRoute), params = std::move(withViewControllerParams), transition = std::move(transition),
       makeKeyAndOrderFront, activateApp](Promise::Completion completion) {
        modulekit::navigate(toRoute, params, transition, makeKeyAndOrderFront, activateApp,
                            settling(std::move(completion)));
      });
}

std::shared_ptr<Promise> NavigationPromise::navigateBack(std::string forNavigatorID,
                                                         ContextDictionary navigatorContext) {
  return Promise::onQueue(dispatch::DispatchQueue::main(),
                          [forNavigatorID = std::move(forNavigatorID),
                           navigatorContext = std::move(navigatorContext)](Promise::Completion completion) {
                            modulekit::navigateBack(forNavigatorID, navigatorContext, settling(std::move(completion)));
                          });
}

std::shared_ptr<Promise> NavigationPromise::ensureNavigation(std::string toRoute,
                                                             ContextDictionary withViewControllerParams, double delay,
                                                             double timeout,
                                                             std::shared_ptr<toolkit::TimeSource> timeSource) {
  // Building this promise submits nothing; `retry` decides when it runs, and each attempt is a
  // fresh request.
  auto attempt = navigate(std::move(toRoute), std::move(withViewControllerParams), std::nullopt, false, false);
  // A success carries no error, so it ends the retrying just as `viewControllerBusy` and
  // `unavailable` do.
  auto whileBusy = [](const Promise::ResultType& outcome) {
    auto error = outcome.error();
    return error && *error == NavigationError::navigatorBusy();
  };
  return Promise::retry(std::move(attempt), whileBusy, delay, timeout, std::move(timeSource));
}

}  // namespace modulekit
