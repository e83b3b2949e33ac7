#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that ends the application on behalf of screens and features. The host implements it and
// registers it under `ServiceName::AppTerminatingService`; its operations are declared with the analytics
// reporting. Main thread.
class AppTerminating : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
