#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The in-product messaging provider service. The host implements it and registers it under
// `ServiceName::IPMProvider`; the framework only looks it up. Main thread.
class IPMProviderProtocol : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
