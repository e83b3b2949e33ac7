#include "Mosaicore/Implementation/ProductFeatures/MCUIModuleProtocol.h"

#include <utility>

#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

RouteMapping MCUIModuleProtocol::routeMapping() const {
  std::lock_guard lock(tablesMutex_);
  return routeMapping_;
}

void MCUIModuleProtocol::setRouteMapping(RouteMapping routeMapping) {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(tablesMutex_);
  routeMapping_ = std::move(routeMapping);
}

void MCUIModuleProtocol::modifyRouteMapping(const std::function<void(RouteMapping&)>& change) {
  dispatch::preconditionOnMainThread();
  RouteMapping mapping = routeMapping();
  change(mapping);
  setRouteMapping(std::move(mapping));
}

RouteDepthMapping MCUIModuleProtocol::routeDepthMapping() const {
  std::lock_guard lock(tablesMutex_);
  return routeDepthMapping_;
}

void MCUIModuleProtocol::setRouteDepthMapping(RouteDepthMapping routeDepthMapping) {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(tablesMutex_);
  routeDepthMapping_ = std::move(routeDepthMapping);
}

void MCUIModuleProtocol::modifyRouteDepthMapping(const std::function<void(RouteDepthMapping&)>& change) {
  dispatch::preconditionOnMainThread();
  RouteDepthMapping depths = routeDepthMapping();
  change(depths);
  setRouteDepthMapping(std::move(depths));
}

void MCUIModuleProtocol::registerFeature(const std::shared_ptr<ProductFeatureProviderBase>& feature) {
  dispatch::preconditionOnMainThread();
  if (!feature) foundation::fatalError("registerFeature: the feature must not be null");
  if (routeAccessibilityVerifier()) {
    foundation::fatalError("registerFeature: the module has already started; register features before start");
  }
  auto services = sharedServices();
  if (!services) foundation::fatalError("registerFeature: the module has not been initialised");
  auto registry = mosaicore::features(services);
  if (!registry) foundation::fatalError("registerFeature: no feature registry is registered");

  registry->register_(feature);
  const RouteMapping routes = feature->routeMapping();
  modifyRouteMapping([&routes](RouteMapping& mapping) {
    for (const auto& [route, entry] : routes) mapping.insert_or_assign(route, entry);
  });
  const RouteDepthMapping depths = feature->routeDepthMapping();
  modifyRouteDepthMapping([&depths](RouteDepthMapping& mapping) {
    for (const auto& [route, depth] : depths) mapping.insert_or_assign(route, depth);
  });
}

}  // namespace mosaicore
