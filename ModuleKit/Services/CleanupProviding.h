#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The clean-up provider service. The host implements it and registers it under
// `ServiceName::CleanupProvider`; the framework only looks it up. Main thread.
class CleanupProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
