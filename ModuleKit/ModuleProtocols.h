#pragma once

// The contracts between the module host and the plug-in modules it loads, and the default start-up a
// module gets by adopting the concrete protocols.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/RouteAccessibility.h"
#include "ModuleKit/SharedServices.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

// What every principal class of a plug-in adopts. The host creates the one instance of a module with its
// no-argument constructor (through the class registry) and starts it. Main thread.
class ModuleProtocol : public virtual foundation::Object {
 public:
  virtual void start(const std::shared_ptr<SharedServicesProtocol>& services) = 0;
};

// A module without screens; started before any user-interface module is touched. Main thread.
class BackgroundModuleProtocol : public virtual ModuleProtocol {};

// A module that contributes screens, navigator windows and routes. Every user-interface module is
// initialised before the first one is started; from then on the router asks it about the routes it
// resolves to it. `UIModuleConcreteProtocol` answers all of it from the module's tables. Main thread.
class UIModuleProtocol : public virtual ModuleProtocol {
 public:
  // Asked before the router opens a route of this module; a module without one cannot be navigated to.
  virtual std::shared_ptr<RouteAccessibilityProtocol> routeAccessibilityVerifier() const = 0;
  virtual void initialize(const std::shared_ptr<SharedServicesProtocol>& services) = 0;
  // The description of a route this module serves.
  virtual std::shared_ptr<const ModuleRouteProtocol> info(const std::string& forRoute) = 0;
  // The navigator that shows a requested route (one of the module's routes, or a special route of one of
  // its navigators), or none when the route is not the module's.
  virtual std::optional<std::string> navigatorIdentificationForUnverifiedRoute(
      const std::string& forUnverifiedRoute) = 0;
  // The navigator that shows a route this module serves.
  virtual std::string navigatorIdentificationForRoute(const std::string& forRoute) = 0;
  // A new screen for a route this module serves.
  virtual std::shared_ptr<ViewControllerBase> instantiateController(const std::string& forRoute) = 0;
  // A new navigator for the identifier, or `unavailable` when the module has no such navigator.
  virtual NavigatorAvailability checkAndCreateNavigatorInstance(const std::string& withIdentification) = 0;
  // The special routes of each of the module's navigators, by navigator identifier.
  virtual std::map<std::string, SpecialRoutes> routesForNavigators() = 0;
  // The depth of a route: deeper screens are pushed onto the history, shallower ones pop it.
  virtual int depth(const std::string& forRoute) = 0;
};

// One entry of a module's services mapping: the type to create and the name to register it under. Plain
// value.
struct ServiceMapping {
  ServiceType type;
  std::string name;
};

// The state the default start-up of a module needs: its local cache, the registry and the services it
// declares. The module manager owns its modules, so the registry is kept weakly. Main thread; the
// accessors may be read from any thread.
class SharedModuleConcreteProtocol : public virtual ModuleProtocol {
 public:
  // The module's own key-value cache; null until the module is started or initialised.
  virtual std::shared_ptr<DataStorageAccessProtocol> localCache() const;
  virtual void setLocalCache(std::shared_ptr<DataStorageAccessProtocol> localCache);
  // The type of the local cache, made with its no-argument constructor at start-up.
  virtual DataStorageType localCacheType() const = 0;
  // The registry; null until the module is started or initialised, and once the registry is gone.
  virtual std::shared_ptr<SharedServicesProtocol> sharedServices() const;
  virtual void setSharedServices(const std::shared_ptr<SharedServicesProtocol>& sharedServices);
  // The services this module creates and registers at start-up, in order. Default: none.
  virtual std::vector<ServiceMapping> servicesMapping() const;

 protected:
  // The default start-up: keeps the registry, makes the local cache from `localCacheType()`, then creates
  // each service of `servicesMapping()` in order and registers it under its name (a later entry with the
  // same name replaces an earlier one).
  void initializeSharedModuleDefault(const std::shared_ptr<SharedServicesProtocol>& services);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<DataStorageAccessProtocol> localCache_;
  std::weak_ptr<SharedServicesProtocol> sharedServices_;
};

// A background module with the default start-up. Main thread.
class BackgroundModuleConcreteProtocol : public virtual BackgroundModuleProtocol,
                                         public virtual SharedModuleConcreteProtocol {
 public:
  void start(const std::shared_ptr<SharedServicesProtocol>& services) override { startDefault(services); }

 protected:
  void startDefault(const std::shared_ptr<SharedServicesProtocol>& services) {
    initializeSharedModuleDefault(services);
  }
};

// A loaded user-interface module with the name of its bundle. Plain value.
struct UIModuleItem {
  std::string moduleName;
  std::shared_ptr<UIModuleProtocol> moduleObj;
};

// A loaded background module with the name of its bundle. Plain value.
struct BackgroundModuleItem {
  std::string moduleName;
  std::shared_ptr<BackgroundModuleProtocol> moduleObj;
};

// The loaded modules, each list in load order. Plain value.
struct ModuleItems {
  std::vector<UIModuleItem> ui;
  std::vector<BackgroundModuleItem> background;
};

}  // namespace modulekit
