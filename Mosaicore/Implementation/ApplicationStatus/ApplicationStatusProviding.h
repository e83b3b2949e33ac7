#pragma once

// The service that knows the state of the whole product, and its typed look-up.

#include <memory>
#include <string>

#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ComponentStates.h"
#include "Mosaicore/Implementation/ApplicationStatus/SystemRightsStatus.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The overall state of the product shown to the user.
enum class OverallApplicationStates { success, warning, alert };

// Collects the overall states that parts of the application ask for. Implemented by the host; threads as
// the implementation says.
class OverallApplicationStatusManaging : public virtual foundation::Object {
 public:
  // Asks for `state` because of `reason`; disposing the answer withdraws the request.
  virtual std::shared_ptr<toolkit::Disposable> requestState(OverallApplicationStates state,
                                                            const std::string& reason) = 0;
};

// The state of the whole product: its components, the system rights it holds and the overall state shown
// to the user. The host implements it and registers it under `ServiceName::ApplicationStatusProviding`
// before the user-interface modules start. Main thread unless the implementation says otherwise.
class ApplicationStatusProviding : public virtual modulekit::BackgroundServiceProtocol {
 public:
  virtual foundation::Date installationDate() const = 0;
  virtual std::shared_ptr<SystemRightsManaging> systemRightsManager() const = 0;
  // Becomes true when the product's state was reset.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> productStateReset() const = 0;
  virtual std::shared_ptr<toolkit::RxObservable<std::shared_ptr<ComponentsInfo>>> componentsInfo() const = 0;
  virtual std::shared_ptr<OverallApplicationStatusManaging> overallStatusManager() const = 0;
  // True while navigation is restricted (the product is used where it may not be).
  virtual std::shared_ptr<toolkit::RxObservable<bool>> navigationRestricted() const = 0;

  // Always false.
  bool isKestrelTier1() const { return false; }
};

// The service under `ServiceName::ApplicationStatusProviding` when it adopts `ApplicationStatusProviding`,
// else null (also for a null registry). Does what the registry's `service(name)` does about threads.
inline std::shared_ptr<ApplicationStatusProviding> appStatus(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<ApplicationStatusProviding>(modulekit::ServiceName::ApplicationStatusProviding);
}
inline std::shared_ptr<ApplicationStatusProviding> appStatus(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? appStatus(*services) : nullptr;
}

}  // namespace mosaicore
