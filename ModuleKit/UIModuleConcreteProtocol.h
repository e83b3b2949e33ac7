#pragma once

// The defaults of a user-interface module: from three tables (which route opens which screen in which
// navigator, the depth of each route, which navigator identifier opens which window class with which
// special routes) they answer every question the router asks a module, create the module's route verifier
// when it starts, and create screens and navigators on demand.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Navigator.h"
#include "ModuleKit/RouteAccessibility.h"
#include "ModuleKit/ViewControllerBase.h"

namespace modulekit {

// A screen class used as a value: creates a new screen for the registry, the module's local cache and the
// screen's setup context.
using ViewControllerType = std::function<std::shared_ptr<ViewControllerBase>(
    const std::shared_ptr<SharedServicesProtocol>& sharedServices,
    const std::shared_ptr<DataStorageAccessProtocol>& localCache, const ViewControllerSetupContext& context)>;

// The screen class `T` as a value; `T` is constructed as `T(sharedServices, localCache, context)`.
template <class T>
ViewControllerType viewControllerType() {
  static_assert(std::is_base_of_v<ViewControllerBase, T>, "a screen class derives from ViewControllerBase");
  return [](const std::shared_ptr<SharedServicesProtocol>& sharedServices,
            const std::shared_ptr<DataStorageAccessProtocol>& localCache,
            const ViewControllerSetupContext& context) -> std::shared_ptr<ViewControllerBase> {
    return std::make_shared<T>(sharedServices, localCache, context);
  };
}

// A navigator class used as a value: creates a new navigator for the registry, the module's local cache and
// the navigator identifier.
using NavigatorType = std::function<std::shared_ptr<Navigator>(
    const std::shared_ptr<SharedServicesProtocol>& sharedServices,
    const std::shared_ptr<DataStorageAccessProtocol>& localCache, const std::string& navigatorID)>;

// The navigator class `T` as a value; `T` is constructed as `T(sharedServices, localCache, navigatorID)`.
template <class T>
NavigatorType navigatorType() {
  static_assert(std::is_base_of_v<Navigator, T>, "a navigator class derives from Navigator");
  return [](const std::shared_ptr<SharedServicesProtocol>& sharedServices,
            const std::shared_ptr<DataStorageAccessProtocol>& localCache,
            const std::string& navigatorID) -> std::shared_ptr<Navigator> {
    return std::make_shared<T>(sharedServices, localCache, navigatorID);
  };
}

// One entry of `windowControllerMapping()`: how the navigator is used, its class, and its special routes.
// Plain value.
struct WindowControllerMappingEntry {
  RouteUsageType routeUsage = RouteUsageType::reuse;
  NavigatorType navigatorClass;
  SpecialRoutes specialRoutes;
};

// One entry of `routeMapping()`: the navigator that shows the route, the screen class and the route's
// description. Plain value.
struct RouteMappingEntry {
  std::string navigatorID;
  ViewControllerType controllerClass;
  std::shared_ptr<const ModuleRouteProtocol> routeInfo;
};

// A user-interface module answered from its tables. A module supplies `routeMapping()`,
// `routeAccessibilityVerifierType()` and `localCacheType()`, and, when it has them, its navigators and
// route depths. Every default that asks `routeMapping()` for a route requires a route the module serves
// (the router asks only for those); any other route stops the process with a message naming it. Main
// thread.
class UIModuleConcreteProtocol : public virtual UIModuleProtocol, public virtual SharedModuleConcreteProtocol {
 public:
  // The verifier made by `start`; none before.
  std::shared_ptr<RouteAccessibilityProtocol> routeAccessibilityVerifier() const override;
  virtual void setRouteAccessibilityVerifier(std::shared_ptr<RouteAccessibilityProtocol> verifier);

  // Navigator identifier -> usage, class and special routes. Default: none.
  virtual std::map<std::string, WindowControllerMappingEntry> windowControllerMapping() const;
  // Route -> navigator, screen class and description. Every user-interface module supplies it.
  virtual std::map<std::string, RouteMappingEntry> routeMapping() const = 0;
  // Route -> depth. Default: none (every route at depth 0).
  virtual std::map<std::string, int> routeDepthMapping() const;
  // The type of the module's route verifier.
  virtual RouteAccessibilityVerifierType routeAccessibilityVerifierType() const = 0;

  void initialize(const std::shared_ptr<SharedServicesProtocol>& services) override { initializeDefault(services); }
  void start(const std::shared_ptr<SharedServicesProtocol>& services) override { startDefault(services); }

  std::shared_ptr<const ModuleRouteProtocol> info(const std::string& forRoute) override;
  std::optional<std::string> navigatorIdentificationForUnverifiedRoute(const std::string& forUnverifiedRoute) override {
    return navigatorIdentificationForUnverifiedRouteDefault(forUnverifiedRoute);
  }
  std::string navigatorIdentificationForRoute(const std::string& forRoute) override;
  // A new screen on every call, made with the route's depth as `depth()` answers it.
  std::shared_ptr<ViewControllerBase> instantiateController(const std::string& forRoute) override;
  NavigatorAvailability checkAndCreateNavigatorInstance(const std::string& withIdentification) override;
  std::map<std::string, SpecialRoutes> routesForNavigators() override;
  // 0 for a route without a depth.
  int depth(const std::string& forRoute) override;

 protected:
  // Keeps the registry, makes the local cache and creates and registers the services of
  // `servicesMapping()`.
  void initializeDefault(const std::shared_ptr<SharedServicesProtocol>& services);
  // Creates the verifier from `routeAccessibilityVerifierType()` with the registry, the local cache and
  // every route of `routeMapping()`, and keeps it. The argument is not used.
  void startDefault(const std::shared_ptr<SharedServicesProtocol>& services);
  // The route's navigator when the module maps the route; else the navigator whose current route, or
  // else whose unknown route, is this route; else none.
  std::optional<std::string> navigatorIdentificationForUnverifiedRouteDefault(const std::string& forUnverifiedRoute);

 private:
  RouteMappingEntry requireRouteEntry(const std::string& route) const;
  std::shared_ptr<SharedServicesProtocol> requireSharedServices(const char* operation) const;
  std::shared_ptr<DataStorageAccessProtocol> requireLocalCache(const char* operation) const;

  mutable std::mutex verifierMutex_;
  std::shared_ptr<RouteAccessibilityProtocol> routeAccessibilityVerifier_;
};

}  // namespace modulekit
