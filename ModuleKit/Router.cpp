#include "ModuleKit/Router.h"

#include <algorithm>

#include "Platform/Foundation/FatalError.h"

namespace modulekit {

Router::Router(std::vector<UIModuleItem> moduleItems,
               const std::shared_ptr<SharedServicesProtocol>& sharedServices)
    : moduleItems_(std::move(moduleItems)), sharedServices_(sharedServices) {}

std::shared_ptr<Router> Router::create(std::vector<UIModuleItem> moduleItems,
                                       const std::shared_ptr<SharedServicesProtocol>& sharedServices) {
  return std::shared_ptr<Router>(new Router(std::move(moduleItems), sharedServices));
}

void Router::navigatorWillClose(const std::shared_ptr<Navigator>& navigator) {
  if (!navigator) return;
  if (navigator->routeUsage() == RouteUsageType::oneShot) {
    auto it = std::find(oneShotNavigators_.begin(), oneShotNavigators_.end(), navigator);
    if (it == oneShotNavigators_.end()) {
      foundation::fatalError("The router does not hold the closing navigator " + navigator->navigatorID());
    }
    oneShotNavigators_.erase(it);
    return;
  }
  auto it = navigatorPerID_.find(navigator->navigatorID());
  if (it == navigatorPerID_.end() || it->second.navigator != navigator) {
    foundation::fatalError("The router does not hold the closing navigator " + navigator->navigatorID());
  }
  for (const auto& route : it->second.associatedRoutes) routersCache_.erase(route);
  navigatorPerID_.erase(it);
}

void Router::closeWindowsForAgentMode() {
  auto shouldClose = [](const std::shared_ptr<Navigator>& navigator) {
    if (navigator->forceToDestroy()) return true;
    if (navigator->navigatorID() == NavigatorID::MainNavigatorID) return true;
    const auto& window = navigator->window();
    return window && (window->canHide() || window->isMiniaturized());
  };
  auto oneShot = oneShotNavigators_;
  std::vector<std::shared_ptr<Navigator>> reused;
  for (const auto& [identifier, info] : navigatorPerID_) reused.push_back(info.navigator);
  for (const auto* list : {&oneShot, &reused}) {
    for (const auto& navigator : *list) {
      if (!shouldClose(navigator)) continue;
      if (const auto& window = navigator->window()) window->close();
    }
  }
}

}  // namespace modulekit
