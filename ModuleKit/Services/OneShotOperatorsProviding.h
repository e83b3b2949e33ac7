#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that hands out one-shot operators (actions run once on behalf of a screen). The host
// implements it and registers it under `ServiceName::OneShotOperatorsProvidingService`. Main thread.
class OneShotOperatorsProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
