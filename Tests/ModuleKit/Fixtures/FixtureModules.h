#pragma once

// Contracts shared by the test plug-ins and the tests that load them: a journal through which modules
// report what the host asked of them, a service interface, and a user-interface module that records its
// calls and answers the router from its tables.

#include <any>
#include <map>
#include <memory>
#include <string>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/SharedDataStorage.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/ModuleKit/Fixtures/RoutingFixtures.h"

namespace fixtures {

// The name under which the background plug-in registers its greeting service.
inline const std::string kGreetingServiceName = "ModuleHostTests.Greeting";

// The service the background plug-in provides.
class GreetingProviding : public virtual modulekit::BackgroundServiceProtocol {
 public:
  virtual std::string greeting() const = 0;
};

// A user-interface module that records "<name>.initialize router=yes|no" (whether the router already
// exists) and "<name>.start greeting=<greeting or none>" (whether the background services are there),
// then takes the defaults. Without routes of its own its verifier refuses every route.
class RecordingUIModule : public modulekit::UIModuleConcreteProtocol {
 public:
  explicit RecordingUIModule(std::string name) : name_(std::move(name)) {}

  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override { return {}; }
  // A fixture verifier with the module's tables.
  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override {
    VerifierTables tables = verifierTables();
    tables.moduleName = name_;
    return [tables](
               const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
               const std::shared_ptr<modulekit::DataStorageAccessProtocol>& cache,
               const std::set<std::string>& routes) -> std::shared_ptr<modulekit::RouteAccessibilityConcreteProtocol> {
      return std::make_shared<FixtureVerifier>(services, cache, routes, tables);
    };
  }
  virtual VerifierTables verifierTables() const { return {}; }

  void initialize(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    initializeDefault(services);
    auto manager = modulekit::ModuleManager::current();
    record(name_ + ".initialize router=" + (manager && manager->router() ? "yes" : "no"));
  }

  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    auto greeting = services->serviceAs<GreetingProviding>(kGreetingServiceName);
    record(name_ + ".start greeting=" + (greeting ? greeting->greeting() : "none"));
    startDefault(services);
  }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A route of a fixture module: its navigator, a fixture screen and its description.
inline modulekit::RouteMappingEntry screenRoute(const std::string& navigatorID, const std::string& analyticsId,
                                                modulekit::RouteUsageType usage = modulekit::RouteUsageType::reuse) {
  return {navigatorID, modulekit::viewControllerType<FixtureScreen>(),
          std::make_shared<modulekit::ModuleRouteInfo>(analyticsId, usage)};
}

}  // namespace fixtures
