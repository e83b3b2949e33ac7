#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The task scheduler service. The host implements it and registers it under
// `ServiceName::taskScheduling`; the framework only looks it up. Main thread.
class TaskScheduling : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
