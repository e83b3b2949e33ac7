#include "ModuleKit/RouteDescriptionExtensions.h"

#include "Platform/Foundation/FatalError.h"

#include <memory>
#include <stdexcept>

namespace modulekit {

ModuleRouteInfo appended(const ModuleRouteProtocol& routeInfo, const std::string& component) {
  return ModuleRouteInfo(routeInfo.analyticsId() + "." + component, RouteUsageType::reuse);
}

ModuleRouteInfo switchView(const ModuleRouteProtocol& routeInfo, const std::string& component) {
  const std::string identifier = routeInfo.analyticsId();
  // "." is a single byte that never occurs inside a multi-byte UTF-8 sequence.
  auto dot = identifier.rfind('.');
  if (dot == std::string::npos) return ModuleRouteInfo(component, RouteUsageType::reuse);
  return ModuleRouteInfo(identifier.substr(0, dot) + "." + component, RouteUsageType::reuse);
}

namespace {

const ModuleRouteProtocol& requireRouteInfo(const ViewControllerSetupContext& context, const char* operation) {
  if (!context.routeInfo()) {
    foundation::fatalError(std::string(operation) + ": the setup context of the route \"" + context.route() +
                           "\" has no route description");
  }
  return *context.routeInfo();
}

}  // namespace

ViewControllerSetupContext appended(const ViewControllerSetupContext& context, const std::string& component) {
  auto info = std::make_shared<const ModuleRouteInfo>(appended(requireRouteInfo(context, "appended"), component));
  return ViewControllerSetupContext(context.route(), context.depth(), std::move(info));
}

ViewControllerSetupContext switchView(const ViewControllerSetupContext& context, const std::string& component) {
  auto info = std::make_shared<const ModuleRouteInfo>(switchView(requireRouteInfo(context, "switchView"), component));
  return ViewControllerSetupContext(context.route(), context.depth(), std::move(info));
}

const ViewControllerSetupContext& ContentControllerSetupContext::context() {
  // Never destroyed: screens may be made while the process exits.
  static const auto* context = new ViewControllerSetupContext(
      "", -1, std::make_shared<const ModuleRouteInfo>("", RouteUsageType::reuse));
  return *context;
}

}  // namespace modulekit
