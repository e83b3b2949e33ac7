// The background plug-in of the example: it registers, through its services mapping, the services the
// user-interface modules rely on: the application status (which the route verifiers need before they are
// created), the analytics reporter (to which the router reports every screen it shows) and the feature
// registry (with which the user-interface modules register their features while they initialise).

#include <memory>
#include <string>

#include "Examples/Shared/ExampleVocabulary.h"
#include "ModuleKit/AnalyticsReporting.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/Services/TallyReporting.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "ToolKit/EventsAndObservers.h"

namespace exampleservices {

namespace {

std::shared_ptr<mosaicore::ExceptionSafeLogger> servicesLogger() {
  static const auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Services);
  return logger;
}

}  // namespace

// The system rights of the example: every right granted, so nothing keeps the main window closed.
// Main thread.
class ExampleRightsManager : public mosaicore::SystemRightsManaging {
 public:
  ExampleRightsManager() {
    mosaicore::SystemRightsStatus status;
    status.setAcquired(mosaicore::SystemAccessRights{127});
    status.synchronized = true;
    rightsStatus_ = toolkit::Observable<mosaicore::SystemRightsStatus>::create(status, false);
  }

  std::shared_ptr<toolkit::RxObservable<mosaicore::SystemRightsStatus>> rightsStatus() const override {
    return rightsStatus_;
  }

 private:
  std::shared_ptr<toolkit::Observable<mosaicore::SystemRightsStatus>> rightsStatus_;
};

// The components of the example have finished starting by the time anyone asks. Any thread.
class ExampleComponentsInfo : public mosaicore::ComponentsInfo {
 public:
  bool initializing() const override { return false; }
};

// Collects requested overall states; a request is withdrawn by disposing what it answered. Main thread.
class ExampleOverallStatusManager : public mosaicore::OverallApplicationStatusManaging {
 public:
  std::shared_ptr<toolkit::Disposable> requestState(mosaicore::OverallApplicationStates state,
                                                    const std::string& reason) override {
    servicesLogger()->info("Overall state requested: " + reason);
    auto request = std::make_shared<Request>();
    request->state = state;
    return request;
  }

 private:
  // One request; nothing to undo, since the example shows no overall state. Main thread.
  struct Request : toolkit::Disposable {
    mosaicore::OverallApplicationStates state = mosaicore::OverallApplicationStates::success;
    void dispose() override {}
  };
};

// The state of the whole example product: installed now, every right granted, components started and
// navigation never restricted. It connects to the back end when it is created, as a real status service
// does to read the components' states. Main thread.
class ExampleApplicationStatus : public modulekit::BackgroundServiceConcreteProtocol,
                                 public mosaicore::ApplicationStatusProviding {
 public:
  static std::shared_ptr<ExampleApplicationStatus> createService(
      const std::shared_ptr<modulekit::SharedServicesProtocol>&,
      const std::shared_ptr<modulekit::DataStorageAccessProtocol>&, const std::string& serviceName) {
    auto service = std::shared_ptr<ExampleApplicationStatus>(new ExampleApplicationStatus());
    if (auto backEnd = koapi::KOAPIFactory::sharedInstance(); backEnd && (service->config_ = backEnd->createConfig())) {
      servicesLogger()->info("Application status connected to the back end, registered as " + serviceName);
    } else {
      servicesLogger()->warning("Application status without a back end, registered as " + serviceName);
    }
    return service;
  }

  foundation::Date installationDate() const override { return installationDate_; }
  std::shared_ptr<mosaicore::SystemRightsManaging> systemRightsManager() const override { return rights_; }
  std::shared_ptr<toolkit::RxObservable<bool>> productStateReset() const override { return productStateReset_; }
  std::shared_ptr<toolkit::RxObservable<std::shared_ptr<mosaicore::ComponentsInfo>>> componentsInfo() const override {
    return componentsInfo_;
  }
  std::shared_ptr<mosaicore::OverallApplicationStatusManaging> overallStatusManager() const override {
    return overallStatus_;
  }
  std::shared_ptr<toolkit::RxObservable<bool>> navigationRestricted() const override { return navigationRestricted_; }

 private:
  ExampleApplicationStatus() = default;

  foundation::Date installationDate_ = foundation::Date::now();
  std::shared_ptr<ExampleRightsManager> rights_ = std::make_shared<ExampleRightsManager>();
  std::shared_ptr<toolkit::Observable<bool>> productStateReset_ = toolkit::Observable<bool>::create(false, false);
  std::shared_ptr<toolkit::Observable<std::shared_ptr<mosaicore::ComponentsInfo>>> componentsInfo_ =
      toolkit::Observable<std::shared_ptr<mosaicore::ComponentsInfo>>::create(std::make_shared<ExampleComponentsInfo>(),
                                                                              false);
  std::shared_ptr<ExampleOverallStatusManager> overallStatus_ = std::make_shared<ExampleOverallStatusManager>();
  std::shared_ptr<toolkit::Observable<bool>> navigationRestricted_ = toolkit::Observable<bool>::create(false, false);
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> config_;
};

// The analytics reporter: prints every screen view the router reports as one line of the session.
// Main thread.
class ExampleAnalyticsReporter : public modulekit::BackgroundServiceConcreteProtocol,
                                 public modulekit::AnalyticsReporting,
                                 public modulekit::TallyReporting {
 public:
  static std::shared_ptr<ExampleAnalyticsReporter> createService(
      const std::shared_ptr<modulekit::SharedServicesProtocol>&,
      const std::shared_ptr<modulekit::DataStorageAccessProtocol>&, const std::string& serviceName) {
    servicesLogger()->info("Analytics reporter registered as " + serviceName);
    return std::make_shared<ExampleAnalyticsReporter>();
  }

  void reportScreenDisplay(const std::string& withId) override {
    example::printLine("analytics: screen view \"" + withId + "\"");
  }
};

// The principal class of the plug-in: a background module whose default start registers its services.
// Main thread.
class ExampleServicesModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }

  std::vector<modulekit::ServiceMapping> servicesMapping() const override {
    return {
        {modulekit::serviceType<ExampleApplicationStatus>(), modulekit::ServiceName::ApplicationStatusProviding},
        {modulekit::serviceType<ExampleAnalyticsReporter>(), modulekit::ServiceName::AnalyticsReporting},
        {modulekit::serviceType<mosaicore::ProductFeaturesRegistry>(), modulekit::ServiceName::ProductFeatures},
    };
  }

  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    startDefault(services);
    servicesLogger()->info("ExampleServices started");
  }
};

}  // namespace exampleservices

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<exampleservices::ExampleServicesModule>("ExampleServices.ExampleServicesModule");
}
