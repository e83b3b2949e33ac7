#pragma once

#include "Platform/Foundation/Object.h"

namespace modulekit {

// The service that shows alerts about detected threats. The host implements it and registers it under
// `ServiceName::DetectionAlertDisplaying` (the object it registers also adopts
// `BackgroundServiceProtocol`, as every registered service does). Main thread.
class DetectionAlertDisplaying : public virtual foundation::Object {};

}  // namespace modulekit
