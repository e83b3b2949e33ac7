#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that simulates back-end situations for demonstrations and tests of the user interface. The
// host implements it and registers it under `ServiceName::SimulatorProvider`. Main thread.
class SimulatorProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
