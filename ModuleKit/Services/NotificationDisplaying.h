#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that shows the application's notifications. The host implements it and registers it under
// `ServiceName::NotificationDisplaying`; its requirements are declared with the notification vocabulary.
// Main thread.
class NotificationDisplaying : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
