#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that watches the back end's threat events. The host implements it and registers it under
// `ServiceName::TEVWatching`; the framework never calls it. Main thread.
class TEVWatching : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
