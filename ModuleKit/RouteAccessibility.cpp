#include "ModuleKit/RouteAccessibility.h"

namespace modulekit {

NavigationStatus RouteAccessibilityConcreteProtocol::verifyNavigationDefault(const NavigationContext& forParameters,
                                                                             bool /*redirected*/) {
  if (availableRoutes().contains(forParameters.route)) return NavigationStatus::available{forParameters};
  return NavigationStatus::unavailable{};
}

}  // namespace modulekit
