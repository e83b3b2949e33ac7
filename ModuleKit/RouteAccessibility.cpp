#include "ModuleKit/RouteAccessibility.h"

#include "Platform/Dispatch/Precondition.h"

namespace modulekit {

NavigationStatus RouteAccessibilityConcreteProtocol::verifyNavigationDefault(const NavigationContext& forParameters,
                                                                             bool /*redirected*/) {
  dispatch::preconditionOnMainThread();
  if (availableRoutes().contains(forParameters.route)) return NavigationStatus::available{forParameters};
  return NavigationStatus::unavailable{};
}

}  // namespace modulekit
