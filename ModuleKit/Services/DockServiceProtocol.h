#pragma once

// The dock service and the severities of the requests made to it.

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// How urgently a request to the dock service asks for the user's attention.
enum class DockServiceRequestSeverities { alert, info };

// The service behind the application's dock icon (badges and attention requests). The host implements it
// and registers it under `ServiceName::Dock`. Main thread.
class DockServiceProtocol : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
