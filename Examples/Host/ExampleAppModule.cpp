#include "Examples/Host/ExampleAppModule.h"

#include "ModuleKit/SharedDataStorage.h"
#include "Mosaicore/Implementation/Navigation/CommonRouteAccessibilityVerifier.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/ClassRegistry.h"

namespace example {

modulekit::DataStorageType ExampleAppModule::localCacheType() const {
  return modulekit::dataStorageType<modulekit::SharedDataStorage>();
}

modulekit::RouteAccessibilityVerifierType ExampleAppModule::routeAccessibilityVerifierType() const {
  return modulekit::routeAccessibilityVerifierType<mosaicore::CommonRouteAccessibilityVerifier>();
}

void ExampleAppModule::start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  startDefault(services);
  mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::MainBundle)
      ->info("The application's module started");
}

void ExampleAppModule::registerClass() {
  auto& registry = foundation::ClassRegistry::shared();
  if (!registry.classNamed(kAppModuleClassName)) registry.registerClass<ExampleAppModule>(kAppModuleClassName);
}

}  // namespace example
