#include "ModuleKit/NavigationFunctions.h"

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationContext.h"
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

}  // namespace

void performStartupNavigation() {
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

}  // namespace modulekit
