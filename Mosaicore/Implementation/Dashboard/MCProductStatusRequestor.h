#pragma once

// How a product feature asks the application status for an overall state: at most one live request per
// requestor, a new request replacing the previous one.

#include <memory>
#include <string>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Holds one request of an overall application state and withdraws it on `revoke()`, on the next
// request and when it is destroyed. Main thread, as the application status is.
class MCProductStatusRequestor final {
 public:
  // Stops the process when the application-status service is not registered.
  explicit MCProductStatusRequestor(modulekit::SharedServicesProtocol& services);
  ~MCProductStatusRequestor();
  MCProductStatusRequestor(const MCProductStatusRequestor&) = delete;
  MCProductStatusRequestor& operator=(const MCProductStatusRequestor&) = delete;

  // Withdraws the request held, then asks for `state` because of `reason`.
  void request(OverallApplicationStates state, const std::string& reason);
  // Withdraws the request held, if any.
  void revoke();

  const std::shared_ptr<ApplicationStatusProviding>& appStatus() const { return appStatus_; }

 private:
  const std::shared_ptr<ApplicationStatusProviding> appStatus_;
  // The latest request; kept, disposed, after `revoke()` until the next request.
  std::shared_ptr<toolkit::Disposable> productStatusRegistrationHolder_;
};

}  // namespace mosaicore
