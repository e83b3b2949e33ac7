#pragma once

// The application's own module: the principal class of the main bundle, which the module manager loads
// after the plug-ins as the last user-interface module.

#include <map>
#include <memory>
#include <string>

#include "ModuleKit/UIModuleConcreteProtocol.h"

namespace example {

// The name under which the executable registers the application's module; the main bundle's manifest
// names it as its principal class.
inline const std::string kAppModuleClassName = "MosaicoreExample.ExampleAppModule";

// The application's own user-interface module. Every screen of the example lives in a plug-in, so this
// module serves no route: it only takes part in start-up like any module, with the framework's verifier.
// Main thread.
class ExampleAppModule : public modulekit::UIModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override;
  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override { return {}; }
  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override;
  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override;

  // Registers the class under `kAppModuleClassName` with the process's class registry (once).
  static void registerClass();
};

}  // namespace example
