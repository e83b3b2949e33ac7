#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that knows the state of the whole product: its components, the system rights it holds and
// the overall state shown to the user. The host implements it and registers it under
// `ServiceName::ApplicationStatusProviding`; its members are declared with the application status. Main
// thread.
class ApplicationStatusProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
