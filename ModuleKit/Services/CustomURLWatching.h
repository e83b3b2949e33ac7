#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that receives the application's custom URLs (links opened from other applications and from
// message content). The host implements it and registers it under `ServiceName::CustomURLWatcher`. Main
// thread.
class CustomURLWatching : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
