#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The scan provider service. The host implements it and registers it under `ServiceName::ScanProviding`;
// the framework only looks it up. Main thread.
class ScanProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
