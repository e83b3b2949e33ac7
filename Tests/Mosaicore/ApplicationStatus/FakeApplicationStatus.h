#pragma once

// An application status service whose observables tests set, and a registry that stores services.

#include <map>
#include <memory>
#include <string>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "ToolKit/EventsAndObservers.h"

namespace applicationstatustest {

class Registry : public modulekit::SharedServicesProtocol {
 public:
  std::shared_ptr<modulekit::DataStorageAccessProtocol> sharedDataStorage() const override { return nullptr; }
  bool isAppAgentized() const override { return false; }
  std::shared_ptr<modulekit::BackgroundServiceProtocol> service(const std::string& name) override {
    auto it = services_.find(name);
    return it == services_.end() ? nullptr : it->second;
  }
  void register_(std::shared_ptr<modulekit::BackgroundServiceProtocol> service, const std::string& name) override {
    services_[name] = std::move(service);
  }

 private:
  std::map<std::string, std::shared_ptr<modulekit::BackgroundServiceProtocol>> services_;
};

class RightsManager : public mosaicore::SystemRightsManaging {
 public:
  std::shared_ptr<toolkit::RxObservable<mosaicore::SystemRightsStatus>> rightsStatus() const override { return status; }
  std::shared_ptr<toolkit::Observable<mosaicore::SystemRightsStatus>> status =
      toolkit::Observable<mosaicore::SystemRightsStatus>::create({}, false);
};

class FakeApplicationStatus : public mosaicore::ApplicationStatusProviding {
 public:
  foundation::Date installationDate() const override { return foundation::Date{0}; }
  std::shared_ptr<mosaicore::SystemRightsManaging> systemRightsManager() const override { return rights; }
  std::shared_ptr<toolkit::RxObservable<bool>> productStateReset() const override { return reset; }
  std::shared_ptr<toolkit::RxObservable<std::shared_ptr<mosaicore::ComponentsInfo>>> componentsInfo() const override {
    return components;
  }
  std::shared_ptr<mosaicore::OverallApplicationStatusManaging> overallStatusManager() const override { return nullptr; }
  std::shared_ptr<toolkit::RxObservable<bool>> navigationRestricted() const override { return restricted; }

  std::shared_ptr<RightsManager> rights = std::make_shared<RightsManager>();
  std::shared_ptr<toolkit::Observable<bool>> reset = toolkit::Observable<bool>::create(false, false);
  std::shared_ptr<toolkit::Observable<std::shared_ptr<mosaicore::ComponentsInfo>>> components =
      toolkit::Observable<std::shared_ptr<mosaicore::ComponentsInfo>>::create(nullptr, false);
  std::shared_ptr<toolkit::Observable<bool>> restricted = toolkit::Observable<bool>::create(false, false);
};

}  // namespace applicationstatustest
