#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service behind the application's menu-bar item. The host implements it and registers it under
// `ServiceName::StatusBar`. Main thread.
class StatusBarServiceProtocol : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
