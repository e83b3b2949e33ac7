#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The application's account service: the signed-in customer and the sign-in flows. The host implements
// it and registers it under `ServiceName::AccountProviding`; the members the framework calls are declared
// with the login coordinator. Main thread.
class AccountProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
