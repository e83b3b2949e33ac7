#include "ModuleKit/NavigationFunctions.h"

#include <any>
#include <utility>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Navigator.h"
#include "ModuleKit/Router.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Number.h"

namespace modulekit {

namespace {

std::shared_ptr<Router> requireRouter() {
  auto manager = ModuleManager::current();
  if (!manager) foundation::fatalError("Navigation requested before the module manager was started");
  auto router = manager->router();
  if (!router) foundation::fatalError("Navigation requested before the module manager created its router");
  return router;
}

// The navigator level of a request for a route: always the three keys, the transition one holding an
// empty value when there is no transition, which navigators read as absent.
foundation::AnyDictionary routeNavigatorContext(std::optional<Transition> transition, bool makeKeyAndOrderFront,
                                                bool activateApp) {
  return foundation::AnyDictionary{
      {NavigatorContext::WindowTransitionOptionsKey, transition ? std::any(std::move(*transition)) : std::any()},
      {NavigatorContext::ShowWindowInFrontOfOtherAppsKey, foundation::Number(activateApp)},
      {NavigatorContext::MakeKeyAndOrderFront, foundation::Number(makeKeyAndOrderFront)},
  };
}

}  // namespace

void performStartupNavigation() {
  dispatch::preconditionOnMainThread();
  auto router = requireRouter();
  // The main window opens on its fallback screen, in front of other applications.
  NavigationContext context(RouteRequestOrigin::startup, RouteDirection::forward, false,
                            MainNavigatorRoute::UnknownRoute);
  context.navigatorContext = foundation::AnyDictionary{
      {NavigatorContext::ShowWindowInFrontOfOtherAppsKey, foundation::Number(true)},
      {NavigatorContext::MakeKeyAndOrderFront, foundation::Number(true)},
  };
  router->routerNavigate(std::move(context), nullptr);
}

void navigate(NavigationContext withNavigationData, NavigationCompletionHandler completionHandler) {
  dispatch::preconditionOnMainThread();
  requireRouter()->routerNavigate(std::move(withNavigationData), std::move(completionHandler));
}

void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams,
              std::optional<Transition> transition, bool makeKeyAndOrderFront, bool activateApp,
              NavigationCompletionHandler completionHandler) {
  auto router = requireRouter();
  NavigationContext context(RouteRequestOrigin::appSpecific, RouteDirection::forward, false, toRoute,
                            std::move(withViewControllerParams), std::nullopt,
                            routeNavigatorContext(std::move(transition), makeKeyAndOrderFront, activateApp));
  router->routerNavigate(std::move(context), std::move(completionHandler));
}

void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams,
              std::optional<TransitionOptions> animationOptions, bool makeKeyAndOrderFront, bool activateApp,
              NavigationCompletionHandler completionHandler) {
  std::optional<Transition> transition;
  if (animationOptions) transition.emplace(*animationOptions);
  navigate(toRoute, std::move(withViewControllerParams), std::move(transition), makeKeyAndOrderFront, activateApp,
           std::move(completionHandler));
}

void navigate(const std::string& toRoute, ContextDictionary withViewControllerParams, std::nullopt_t,
              bool makeKeyAndOrderFront, bool activateApp, NavigationCompletionHandler completionHandler) {
  navigate(toRoute, std::move(withViewControllerParams), std::optional<Transition>(), makeKeyAndOrderFront, activateApp,
           std::move(completionHandler));
}

void navigateBack(const std::string& forNavigatorID, ContextDictionary navigatorContext,
                  NavigationCompletionHandler completionHandler) {
  requireRouter()->navigateBack(forNavigatorID, std::move(navigatorContext), std::move(completionHandler));
}

bool canGoBack(const std::string& forNavigatorID) { return requireRouter()->canGoBack(forNavigatorID); }

void openOrActivateMainWindow(const std::shared_ptr<SharedServicesProtocol>&,
                              NavigationCompletionHandler completionHandler) {
  navigate(MainNavigatorRoute::CurrentRoute, foundation::AnyDictionary{}, std::nullopt, true, true,
           std::move(completionHandler));
}

std::shared_ptr<Navigator> navigator(const std::string& forNavigatorID) {
  dispatch::preconditionOnMainThread();
  return requireRouter()->navigator(forNavigatorID);
}

bool isSheetAttached(const std::string& forNavigatorID) {
  dispatch::preconditionOnMainThread();
  auto open = navigator(forNavigatorID);
  if (!open) return false;
  const auto& window = open->window();
  return window && window->attachedSheet() != nullptr;
}

void closeNavigator(const std::string& forNavigatorID, NavigatorCloseOptions options) {
  dispatch::preconditionOnMainThread();
  auto open = navigator(forNavigatorID);
  if (!open) return;
  const auto& window = open->window();
  if (!window) return;
  if (options.contains(NavigatorCloseOptions::ignoreNavigatorShouldClose)) {
    window->close();
  } else {
    window->performClose();
  }
}

}  // namespace modulekit
