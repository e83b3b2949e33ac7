#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The home-network security service. The host implements it and registers it under
// `ServiceName::HNSProviding`; the framework only looks it up. Main thread.
class HNSProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
