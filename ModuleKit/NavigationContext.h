#pragma once

// The request value of every navigation, and the small vocabularies around it: where a request came
// from, its direction, the keys of the navigator level, a verifier's answer, a module's answer when asked
// for a navigator, the outcomes of a request, the main navigator's identifier and special routes, and the
// navigation notifications with their user-info keys.

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace modulekit {

class Navigator;
struct Transition;

// A context dictionary: one level's share of a navigation request. None and an empty map are different
// values: applying a request assigns, merges or clears a level by that difference.
using ContextDictionary = std::optional<foundation::AnyDictionary>;

// Who asked for a navigation: the first navigation after start-up, a reopened application, or anything
// else.
enum class RouteRequestOrigin { startup, reopen, appSpecific };

// Forward navigations extend or replace the history; backward ones return to an earlier screen.
enum class RouteDirection { forward, backward };

// The keys of the navigator level of a request that the navigators act on.
namespace NavigatorContext {
// Bool: the application is activated ignoring other applications when true; false when absent or not a
// Bool.
inline const std::string ShowWindowInFrontOfOtherAppsKey = "ModuleKit.ShowWindowInFrontOfOtherAppsKey";
// Bool: the window is made key and ordered front when the navigation completes.
inline const std::string MakeKeyAndOrderFront = "ModuleKit.MakeKeyAndOrderFront";
// `Transition`: the transition of this screen change, overriding the navigator's transition delegate.
inline const std::string WindowTransitionOptionsKey = "ModuleKit.WindowTransitionOptionsKey";
}  // namespace NavigatorContext

// One navigation request: the route to show, its origin and direction, and the contexts of the four
// levels that take part in showing it (screen, title bar, navigator window, route verifier). Plain value;
// built on any thread, used on the main thread.
struct NavigationContext {
  RouteRequestOrigin requestOrigin;
  RouteDirection direction = RouteDirection::forward;
  // Set only on a backward request that the history built from its last entry: it then goes to the
  // navigator's fallback route.
  bool emptyHistoryFallback = false;
  std::string route;
  // Becomes the screen's routing context.
  ContextDictionary viewControllerContext;
  // Becomes the title-bar controller's routing context.
  ContextDictionary titleBarContext;
  // Becomes the navigator's routing context; carries the `NavigatorContext` keys.
  ContextDictionary navigatorContext;
  // For the module's route verifier; the host never reads it.
  ContextDictionary verifierContext;
  // The navigator that shows the route: filled in by the router before verification, or given.
  std::optional<std::string> navigatorID;

  NavigationContext(RouteRequestOrigin requestOrigin, RouteDirection direction, bool emptyHistoryFallback,
                    std::string route, ContextDictionary viewControllerContext = std::nullopt,
                    ContextDictionary titleBarContext = std::nullopt, ContextDictionary navigatorContext = std::nullopt,
                    ContextDictionary verifierContext = std::nullopt,
                    std::optional<std::string> navigatorID = std::nullopt)
      : requestOrigin(requestOrigin),
        direction(direction),
        emptyHistoryFallback(emptyHistoryFallback),
        route(std::move(route)),
        viewControllerContext(std::move(viewControllerContext)),
        titleBarContext(std::move(titleBarContext)),
        navigatorContext(std::move(navigatorContext)),
        verifierContext(std::move(verifierContext)),
        navigatorID(std::move(navigatorID)) {}

  // An application-specific forward request for `route` with no contexts and no navigator.
  static NavigationContext withRoute(std::string route) {
    return NavigationContext(RouteRequestOrigin::appSpecific, RouteDirection::forward, false, std::move(route));
  }
};

// A route verifier's answer. Plain value.
struct NavigationStatus {
  // The route may be shown; the carried context (maybe changed by the verifier) is the one shown.
  struct available {
    NavigationContext context;
  };
  // Show the carried context instead; its route differs from the requested one.
  struct redirect {
    NavigationContext context;
  };
  // The route may not be shown now.
  struct unavailable {};

  NavigationStatus(available value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  NavigationStatus(redirect value) : value(std::move(value)) {}   // NOLINT(google-explicit-constructor)
  NavigationStatus(unavailable value) : value(value) {}           // NOLINT(google-explicit-constructor)

  std::variant<available, redirect, unavailable> value;
};

// A module's answer when the router asks it for a navigator. Plain value.
struct NavigatorAvailability {
  // A newly created navigator.
  struct available {
    std::shared_ptr<Navigator> navigator;
  };
  struct unavailable {};

  NavigatorAvailability(available value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  NavigatorAvailability(unavailable value) : value(value) {}           // NOLINT(google-explicit-constructor)

  std::variant<available, unavailable> value;
};

// The outcome of a navigation request, handed to its completion handler.
enum class RoutingRejectionReason {
  resigned = 0,            // success: the new screen is being shown
  navigatorBusy = 1,       // the navigator was running a screen transition; nothing changed
  viewControllerBusy = 2,  // the current screen vetoed the change; nothing changed
  unavailable = 3,         // no module accepted the route; nothing changed
};

// Called at most once per request, on the main thread.
using NavigationCompletionHandler = std::function<void(RoutingRejectionReason)>;

// The identifiers of navigator windows; the framework adds its own.
namespace NavigatorID {
// The application's main window.
inline const std::string MainNavigatorID = "ModuleKit.MainNavigatorID";
}  // namespace NavigatorID

// The special routes of the main navigator.
namespace MainNavigatorRoute {
// The main window's fallback screen.
inline const std::string UnknownRoute = "ModuleKit.MainNavigatorRoute.UnknownRoute";
// Whatever the main window shows now.
inline const std::string CurrentRoute = "ModuleKit.MainNavigatorRoute.CurrentRoute";
}  // namespace MainNavigatorRoute

// The keys of the navigation notifications' user info; the enumeration values themselves are the keys and
// every value is a `std::string`.
enum class NotificationKey { oldRoute, newRoute, unavailableRoute, navigatorID };

// Posted by the router when no module accepts a route; user info: `unavailableRoute`.
inline const std::string routeUnavailableNotification = "ModuleKit.routeUnavailableNotification";
// Posted by a navigator every time it sets its active route; user info: `oldRoute` (the empty string when
// there was none), `newRoute`, `navigatorID`.
inline const std::string activeRouteDidChangeNotification = "ModuleKit.activeRouteDidChangeNotification";
// Posted by a navigator whose window closes; user info: `navigatorID`.
inline const std::string navigatorWillClose = "ModuleKit.navigatorWillClose";

// The two special routes of a navigator: the one that stands for its fallback screen and the one that
// stands for whatever it shows now. Plain value.
struct SpecialRoutes {
  std::string unknownRoute;
  std::string currentRoute;
  friend bool operator==(const SpecialRoutes&, const SpecialRoutes&) = default;
};

// How a screen change relates the new screen to the current one: deeper, at the same depth (or no current
// screen), or shallower.
enum class NavigatorTransitionTypes { forward, replace, backward };

// The transition from a screen at `currentDepth` (none when nothing is shown) to one at `newDepth`.
NavigatorTransitionTypes transitionType(std::optional<int> currentDepth, int newDepth);

// Merge mode of a level: none takes the request's dictionary; a dictionary meeting a request of none
// becomes none; two dictionaries merge, the request's keys replacing the current ones.
ContextDictionary mergedContext(const ContextDictionary& current, const ContextDictionary& request);

// The Bool under `key` of a navigator-level dictionary; false when it is absent or not a Bool (a
// `foundation::Number` holding a Boolean, or a `bool`).
bool navigatorContextFlag(const ContextDictionary& navigatorContext, const std::string& key);
// The `Transition` under "ModuleKit.WindowTransitionOptionsKey", or none when it is absent or of another
// type (an empty `std::any` included).
std::optional<Transition> navigatorContextTransition(const ContextDictionary& navigatorContext);

}  // namespace modulekit

template <>
struct foundation::EnumTraits<modulekit::RoutingRejectionReason> {
  static constexpr std::array cases{
      std::pair{modulekit::RoutingRejectionReason::resigned, 0},
      std::pair{modulekit::RoutingRejectionReason::navigatorBusy, 1},
      std::pair{modulekit::RoutingRejectionReason::viewControllerBusy, 2},
      std::pair{modulekit::RoutingRejectionReason::unavailable, 3},
  };
};
