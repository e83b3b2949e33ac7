#pragma once

// Contracts shared by the test plug-ins and the tests that load them: a journal through which modules
// report what the host asked of them, a service interface, and a user-interface module that records its
// calls.

#include <any>
#include <memory>
#include <string>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/SharedDataStorage.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace fixtures {

// Posted on the default centre with {"event": text} for every call a fixture module receives.
inline const std::string kJournalNotification = "ModuleHostTests.Journal";

inline void record(const std::string& event) {
  foundation::NotificationCenter::defaultCenter()->post(kJournalNotification, nullptr,
                                                        foundation::UserInfo{{"event", std::any(event)}});
}

// The name under which the background plug-in registers its greeting service.
inline const std::string kGreetingServiceName = "ModuleHostTests.Greeting";

// The service the background plug-in provides.
class GreetingProviding : public virtual modulekit::BackgroundServiceProtocol {
 public:
  virtual std::string greeting() const = 0;
};

// A user-interface module that records "<name>.initialize router=yes|no" (whether the router already
// exists) and "<name>.start greeting=<greeting or none>" (whether the background services are there).
class RecordingUIModule : public virtual modulekit::UIModuleProtocol,
                          public virtual modulekit::SharedModuleConcreteProtocol {
 public:
  explicit RecordingUIModule(std::string name) : name_(std::move(name)) {}

  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }

  void initialize(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    initializeSharedModuleDefault(services);
    auto manager = modulekit::ModuleManager::current();
    record(name_ + ".initialize router=" + (manager && manager->router() ? "yes" : "no"));
  }

  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    auto greeting = services->serviceAs<GreetingProviding>(kGreetingServiceName);
    record(name_ + ".start greeting=" + (greeting ? greeting->greeting() : "none"));
  }

 private:
  std::string name_;
};

}  // namespace fixtures
