// The host: starts the module manager with the Greeter plug-in from its PlugIns folder, asks the
// registry for the plug-in's service, and checks that the framework finds its own resources. Prints
// what it found; exits 0 when all is there.

#include <cstdio>
#include <filesystem>

#include "Greeting.h"
#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/SharedDataStorage.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "Mosaicore/Implementation/BrandDefinitions.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/LocalizedStrings.h"

namespace {

// The default verifier: a module's own routes are available, no other.
class Verifier : public modulekit::RouteAccessibilityConcreteProtocol {
 public:
  Verifier(std::shared_ptr<modulekit::SharedServicesProtocol> services,
           std::shared_ptr<modulekit::DataStorageAccessProtocol> cache, std::set<std::string> routes)
      : services_(services), cache_(std::move(cache)), routes_(std::move(routes)) {}
  std::set<std::string> availableRoutes() const override { return routes_; }
  std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return services_.lock(); }
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache() const override { return cache_; }

 private:
  std::weak_ptr<modulekit::SharedServicesProtocol> services_;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> cache_;
  std::set<std::string> routes_;
};

// The application's own module, the principal class of its bundle. It serves no route.
class AppModule : public modulekit::UIModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override { return {}; }
  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override {
    return modulekit::routeAccessibilityVerifierType<Verifier>();
  }
};

}  // namespace

int main() {
  foundation::ClassRegistry::shared().registerClass<AppModule>("ConsumerHost.AppModule");
  modulekit::ModuleManager::start({{}, {"Greeter"}}, std::nullopt, false);

  int status = 0;
  auto greeting = modulekit::ModuleManager::current()->serviceAs<consumer::GreetingProviding>(
      consumer::kGreetingServiceName);
  if (greeting) {
    std::printf("service: %s\n", greeting->greeting().c_str());
  } else {
    std::printf("service: missing\n");
    status = 1;
  }

  auto resources = foundation::FrameworkBundle::resourcePath();
  std::error_code error;
  if (resources && std::filesystem::is_regular_file(*resources + "/en.lproj/Localizable.json", error)) {
    std::printf("framework resources: found\n");
  } else {
    std::printf("framework resources: missing (%s)\n", resources ? resources->c_str() : "no folder");
    status = 1;
  }
  std::printf("product: %s\n", mosaicore::BrandDefinitions::ProductNameLocalized().c_str());
  return std::fflush(stdout) == 0 && status == 0 ? 0 : 1;
}
