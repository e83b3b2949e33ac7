#pragma once

// The promise forms of the navigation functions, and the error they fail with. Each is lazy: nothing is
// asked of the router until the promise is run, and every run submits its own request from the main
// queue and settles there.
//
//   NavigationPromise::ensureNavigation("Settings/General", foundation::AnyDictionary{}, 0.2, 5.0)
//       ->finally(DispatchQueue::main(), [](Result<Unit, NavigationError> outcome) { ... });

#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Transition.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"
#include "ToolKit/TimeSource.h"

namespace modulekit {

inline constexpr const char* kNavigationErrorDomain = "ModuleKit.NavigationError";

// Why a navigation promise failed: the rejections of a navigation request. A value compared by case.
class NavigationError : public foundation::ErrorBase<NavigationError> {
 public:
  enum class Code {
    navigatorBusy = 0,       // the navigator was running a screen transition
    viewControllerBusy = 1,  // the shown screen vetoed the change
    unavailable = 2,         // no module accepted the route
  };

  static NavigationError navigatorBusy() { return NavigationError(Code::navigatorBusy); }
  static NavigationError viewControllerBusy() { return NavigationError(Code::viewControllerBusy); }
  static NavigationError unavailable() { return NavigationError(Code::unavailable); }
  // The error of a rejection; none for `resigned`, which is success.
  static std::optional<NavigationError> fromRejection(RoutingRejectionReason reason);

  Code code() const { return code_; }
  std::string description() const override;
  // Domain "ModuleKit.NavigationError", code the case's number.
  foundation::NSError nsError() const override;

  friend bool operator==(const NavigationError& a, const NavigationError& b) { return a.code_ == b.code_; }

 private:
  explicit NavigationError(Code code) : code_(code) {}
  Code code_;
};

// The promise forms of the navigation functions: promises of nothing that fail with `NavigationError`.
// A run settles when the request's completion first arrives: `resigned` fulfils it, any other outcome fails
// it with the matching error; a request that ends without a completion (one merged into the screen already
// shown) leaves the run unsettled. A vetoed request that its screen resumes runs again without settling
// the run a second time. The promises may be made and run on any thread; their requests are
// submitted, and their outcomes delivered, on the main queue.
class NavigationPromise {
 public:
  using Promise = toolkit::Promise<foundation::Unit, NavigationError>;

  NavigationPromise() = delete;

  // Runs `navigate`.
  static std::shared_ptr<Promise> navigate(std::string toRoute, ContextDictionary withViewControllerParams,
                                           std::optional<Transition> transition, bool makeKeyAndOrderFront,
                                           bool activateApp);
  // Runs `navigateBack`; the navigator must be open when the run's
  // request is submitted.
  static std::shared_ptr<Promise> navigateBack(std::string forNavigatorID, ContextDictionary navigatorContext);
  // The `navigate` promise without a transition and with both flags false, run again while it fails with
  // `navigatorBusy`: each further attempt `delay` seconds after the previous one ended, none started once
  // `timeout` seconds have passed since the run began (the last attempt's outcome is delivered). Any other
  // outcome ends the run at once. `timeSource` paces the delays and measures the time-out.
  static std::shared_ptr<Promise> ensureNavigation(
      std::string toRoute, ContextDictionary withViewControllerParams, double delay, double timeout,
      std::shared_ptr<toolkit::TimeSource> timeSource = toolkit::TimeSource::system());
};

}  // namespace modulekit
