#include "Mosaicore/Implementation/Dashboard/MCProductStatusRequestor.h"

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

std::shared_ptr<ApplicationStatusProviding> requiredAppStatus(modulekit::SharedServicesProtocol& services) {
  auto status = mosaicore::appStatus(services);
  if (!status) foundation::fatalError("MCProductStatusRequestor: the application-status service is not registered");
  return status;
}

}  // namespace

MCProductStatusRequestor::MCProductStatusRequestor(modulekit::SharedServicesProtocol& services)
    : appStatus_(requiredAppStatus(services)) {}

MCProductStatusRequestor::~MCProductStatusRequestor() { revoke(); }

void MCProductStatusRequestor::request(OverallApplicationStates state, const std::string& reason) {
  dispatch::preconditionOnMainThread();
  revoke();
  auto manager = appStatus_->overallStatusManager();
  if (!manager)
    foundation::fatalError("MCProductStatusRequestor: the application status has no overall status manager");
  productStatusRegistrationHolder_ = manager->requestState(state, reason);
}

void MCProductStatusRequestor::revoke() {
  dispatch::preconditionOnMainThread();
  if (productStatusRegistrationHolder_) productStatusRegistrationHolder_->dispose();
}

}  // namespace mosaicore
