// The plug-in: a background module that registers the greeting service.

#include "Greeting.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Platform/Foundation/Bundle.h"

namespace greeter {

class GreetingService : public modulekit::BackgroundServiceConcreteProtocol, public consumer::GreetingProviding {
 public:
  static std::shared_ptr<GreetingService> createService(const std::shared_ptr<modulekit::SharedServicesProtocol>&,
                                                        const std::shared_ptr<modulekit::DataStorageAccessProtocol>&,
                                                        const std::string& serviceName) {
    auto service = std::make_shared<GreetingService>();
    service->name_ = serviceName;
    return service;
  }

  std::string greeting() const override { return "hello from " + name_; }

 private:
  std::string name_;
};

class GreeterModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  std::vector<modulekit::ServiceMapping> servicesMapping() const override {
    return {{modulekit::serviceType<GreetingService>(), consumer::kGreetingServiceName}};
  }
};

}  // namespace greeter

MOSAICORE_PLUGIN_ENTRY(registry) { registry.registerClass<greeter::GreeterModule>("Greeter.GreeterModule"); }
