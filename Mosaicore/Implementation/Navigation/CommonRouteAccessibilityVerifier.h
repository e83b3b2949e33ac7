#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/RouteAccessibility.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"

namespace mosaicore {

// The route verifier the application's modules use or derive from. Before the default answer (the module's
// own routes are available) it can refuse navigation while the product is restricted, keep the main window
// closed at start-up while system rights are missing, and answer special routes with fixed real routes of
// the module; a derived verifier switches these on by overriding the three settings. Needs the application
// status service registered before it is created. Main thread.
class CommonRouteAccessibilityVerifier : public modulekit::RouteAccessibilityConcreteProtocol {
 public:
  // Keeps the three arguments and the application status service; no such service in the registry stops
  // the process. The registry is held weakly: it owns the module that owns the verifier.
  CommonRouteAccessibilityVerifier(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                                   std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                                   std::set<std::string> availableRoutes);

  std::set<std::string> availableRoutes() const override { return availableRoutes_; }
  std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return sharedServices_.lock(); }
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache() const override { return localCache_; }
  const std::shared_ptr<ApplicationStatusProviding>& appStatus() const { return appStatus_; }

  // In order: refused while restricted (when `blockInRestrictedCountry()`); the start-up request for the
  // main window refused while any right is missing (when `blockMainWindowNavigationWhenNotOnboarded()`); a
  // special route answered available with its mapped route; else the default answer, with a missing screen
  // context replaced by an empty one. `redirected` is not consulted. A special route mapped to a route the
  // module does not serve is a programming error of the module and stops the process.
  modulekit::NavigationStatus verifyNavigation(const modulekit::NavigationContext& forParameters,
                                               bool redirected) override;

  // Default: false.
  virtual bool blockMainWindowNavigationWhenNotOnboarded() const;
  // Default: false.
  virtual bool blockInRestrictedCountry() const;
  // Special route -> the route shown for it. Default: none.
  virtual std::map<std::string, std::string> specialRouteResponses() const;

 private:
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache_;
  std::set<std::string> availableRoutes_;
  std::weak_ptr<modulekit::SharedServicesProtocol> sharedServices_;
  std::shared_ptr<ApplicationStatusProviding> appStatus_;
};

}  // namespace mosaicore
