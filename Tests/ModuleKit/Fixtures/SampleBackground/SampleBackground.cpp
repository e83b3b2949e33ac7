// A background plug-in that registers a greeting service through its services mapping.

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace samplebackground {

class GreetingService : public modulekit::BackgroundServiceConcreteProtocol, public fixtures::GreetingProviding {
 public:
  static std::shared_ptr<GreetingService> createService(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
      const std::shared_ptr<modulekit::DataStorageAccessProtocol>& localCache, const std::string& serviceName) {
    auto service = std::make_shared<GreetingService>();
    service->sharedServices_ = sharedServices;
    service->localCache_ = localCache;
    service->name_ = serviceName;
    return service;
  }

  std::string greeting() const override { return "hello from " + name_; }

 private:
  std::weak_ptr<modulekit::SharedServicesProtocol> sharedServices_;  // the registry owns this service
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache_;
  std::string name_;
};

class SampleBackgroundModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }

  std::vector<modulekit::ServiceMapping> servicesMapping() const override {
    return {{modulekit::serviceType<GreetingService>(), fixtures::kGreetingServiceName}};
  }

  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    startDefault(services);
    fixtures::record("SampleBackground.start");
  }
};

}  // namespace samplebackground

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<samplebackground::SampleBackgroundModule>("SampleBackground.SampleBackgroundModule");
}
