#pragma once

// Route verifiers: before the router shows a route of a user-interface module it asks the module's
// verifier whether the route may be shown now, whether another route should be shown instead, or whether
// it is unavailable.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

// Answers whether a navigation request may be shown. Called by the router on the main thread.
class RouteAccessibilityProtocol : public virtual foundation::Object {
 public:
  // `redirected` is true when `forParameters` is a redirect that an earlier answer produced.
  virtual NavigationStatus verifyNavigation(const NavigationContext& forParameters, bool redirected) = 0;
};

// A verifier that knows the routes its module serves, the registry and the module's local cache, with the
// default answer: the module's own routes are available, everything else is not. A module creates its
// verifier once, when it starts, from a `RouteAccessibilityVerifierType`. Main thread.
class RouteAccessibilityConcreteProtocol : public virtual RouteAccessibilityProtocol {
 public:
  // The routes the module serves; fixed at creation.
  virtual std::set<std::string> availableRoutes() const = 0;
  // The registry, or null once it is gone.
  virtual std::shared_ptr<SharedServicesProtocol> sharedServices() const = 0;
  virtual std::shared_ptr<DataStorageAccessProtocol> localCache() const = 0;

  NavigationStatus verifyNavigation(const NavigationContext& forParameters, bool redirected) override {
    return verifyNavigationDefault(forParameters, redirected);
  }

 protected:
  // `available` with the unchanged context when `availableRoutes()` holds its route (compared exactly),
  // `unavailable` otherwise. Never redirects; `redirected` does not matter.
  NavigationStatus verifyNavigationDefault(const NavigationContext& forParameters, bool redirected);
};

// A verifier type used as a value: creates the verifier of a module from the registry, the module's local
// cache and the routes the module serves.
using RouteAccessibilityVerifierType = std::function<std::shared_ptr<RouteAccessibilityConcreteProtocol>(
    const std::shared_ptr<SharedServicesProtocol>& sharedServices,
    const std::shared_ptr<DataStorageAccessProtocol>& localCache, const std::set<std::string>& availableRoutes)>;

// The verifier type `T` as a value; `T` is constructed as `T(sharedServices, localCache, availableRoutes)`.
template <class T>
RouteAccessibilityVerifierType routeAccessibilityVerifierType() {
  static_assert(std::is_base_of_v<RouteAccessibilityConcreteProtocol, T>,
                "a verifier type adopts RouteAccessibilityConcreteProtocol");
  return [](const std::shared_ptr<SharedServicesProtocol>& sharedServices,
            const std::shared_ptr<DataStorageAccessProtocol>& localCache,
            const std::set<std::string>& availableRoutes) -> std::shared_ptr<RouteAccessibilityConcreteProtocol> {
    return std::make_shared<T>(sharedServices, localCache, availableRoutes);
  };
}

}  // namespace modulekit
