#pragma once

// Route descriptions derived for the parts of a screen: a screen that hosts sub-views reports each of them
// to analytics under its own identifier, made from the screen's (`appended`: "settings" -> "settings.details")
// or by replacing its last component (`switchView`: "settings.general" -> "settings.network"). Derived
// descriptions are always of usage `reuse`. Also the setup record of content controllers that the router
// does not create. Plain values; any thread.

#include <string>

#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/ViewControllerBase.h"

namespace modulekit {

// The receiver's analytics identifier, "." and `component`.
ModuleRouteInfo appended(const ModuleRouteProtocol& routeInfo, const std::string& component);
// The receiver's analytics identifier with its last "."-separated component replaced by `component`; just
// `component` when the identifier has no ".".
ModuleRouteInfo switchView(const ModuleRouteProtocol& routeInfo, const std::string& component);

// The same route and depth, with the route description `appended(routeInfo, component)`. A context
// without a route description stops the process.
ViewControllerSetupContext appended(const ViewControllerSetupContext& context, const std::string& component);
// The same route and depth, with the route description `switchView(routeInfo, component)`. A context
// without a route description stops the process.
ViewControllerSetupContext switchView(const ViewControllerSetupContext& context, const std::string& component);

// The setup record of screens embedded in other screens, which the router never creates.
class ContentControllerSetupContext {
 public:
  ContentControllerSetupContext() = delete;

  // The empty route, depth -1, and a `reuse` description with the empty analytics identifier.
  static const ViewControllerSetupContext& context();
};

}  // namespace modulekit
