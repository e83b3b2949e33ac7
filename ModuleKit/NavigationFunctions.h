#pragma once

// The global navigation entry points of the module host: screens, features and the application ask for
// navigation through these, never through the router itself. Each builds a request and hands it to the
// one router through the current module manager; calling one before the manager has created its router
// is a programming error that stops the process. Outcomes arrive through the completion handlers (at most
// once, on the main thread), never as thrown errors. Main thread.
//
//   modulekit::navigate("Settings/General", foundation::AnyDictionary{}, TransitionOptions::slideLeft,
//                       true, true, [](RoutingRejectionReason reason) { ... });
//   if (modulekit::canGoBack(NavigatorID::MainNavigatorID)) {
//     modulekit::navigateBack(NavigatorID::MainNavigatorID, std::nullopt, nullptr);
//   }
//
// The promise forms of these functions are in "ModuleKit/NavigationPromise.h".

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/SharedServices.h"
#include "ModuleKit/Transition.h"

namespace modulekit {

class Navigator;

// Submits the start-up request: origin `startup`, the main navigator's fallback route, the window made
// key and shown in front of other applications. The module manager calls it at the end of start-up when
// the application asks for it.
void performStartupNavigation();

// Submits `withNavigationData` unchanged.
void navigate(NavigationContext withNavigationData, NavigationCompletionHandler completionHandler = nullptr);

// Submits an application-specific forward request for `toRoute`: the screen receives
// `withViewControllerParams` as its context; the navigator level carries the transition (absent when none
// is given, so the navigator's transition delegate or its default transition applies) and the two flags:
// make the window key and order it front, and activate the application in front of other applications.
void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams,
              std::optional<Transition> transition, bool makeKeyAndOrderFront, bool activateApp,
              NavigationCompletionHandler completionHandler = nullptr);
// The same with a preset: a given preset becomes `Transition(options)`; none gives no transition.
void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams,
              std::optional<TransitionOptions> animationOptions, bool makeKeyAndOrderFront, bool activateApp,
              NavigationCompletionHandler completionHandler = nullptr);
// The same without a transition; picks this form when the caller writes `std::nullopt`.
void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams, std::nullopt_t,
              bool makeKeyAndOrderFront, bool activateApp, NavigationCompletionHandler completionHandler = nullptr);

// Goes back one level in the open `reuse` navigator `forNavigatorID`; `navigatorContext` becomes the
// navigator level of the request. A navigator that is not open is a programming error.
void navigateBack(const std::string& forNavigatorID, ContextDictionary navigatorContext,
                  NavigationCompletionHandler completionHandler = nullptr);

// True when the navigator's history holds at least two screens.
bool canGoBack(const std::string& forNavigatorID);

// Brings the main window to the front, on whatever it shows (its fallback screen when it is not open),
// activating the application. `services` is the registry the caller holds; the request goes to the one
// router whatever it is.
void openOrActivateMainWindow(const std::shared_ptr<SharedServicesProtocol>& services,
                              NavigationCompletionHandler completionHandler = nullptr);

// How `closeNavigator` closes a window. An option set.
struct NavigatorCloseOptions {
  std::size_t rawValue = 0;

  // Close at once, without asking the shown screen.
  static const NavigatorCloseOptions ignoreNavigatorShouldClose;

  bool contains(NavigatorCloseOptions member) const { return (rawValue & member.rawValue) == member.rawValue; }
  friend NavigatorCloseOptions operator|(NavigatorCloseOptions a, NavigatorCloseOptions b) {
    return {a.rawValue | b.rawValue};
  }
  friend NavigatorCloseOptions operator&(NavigatorCloseOptions a, NavigatorCloseOptions b) {
    return {a.rawValue & b.rawValue};
  }
  friend bool operator==(const NavigatorCloseOptions&, const NavigatorCloseOptions&) = default;
};

inline const NavigatorCloseOptions NavigatorCloseOptions::ignoreNavigatorShouldClose{1};

// The lookups of the router's open navigators. A missing manager or router stops the process.

// The open `reuse` navigator with the identifier, or null; one-shot navigators are never found.
std::shared_ptr<Navigator> navigator(const std::string& forNavigatorID);
// True when that open `reuse` navigator's window shows a sheet.
bool isSheetAttached(const std::string& forNavigatorID);
// Closes that open `reuse` navigator's window: with `ignoreNavigatorShouldClose` at once, otherwise as if
// the user clicked its close button, so the shown screen may veto. An identifier that is not open does
// nothing.
void closeNavigator(const std::string& forNavigatorID, NavigatorCloseOptions options = {});

}  // namespace modulekit
