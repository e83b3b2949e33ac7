#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that knows about the application's first run after installation. The host implements it and
// registers it under `ServiceName::FirstRun`. Main thread.
class FirstRunProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
