#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The telemetry service of the application. The host implements it, with operations of its own choice, and
// registers it under `ServiceName::AnalyticsReporting`, the name of the analytics service. The router
// reports the screens it shows to the object registered there when it adopts `AnalyticsReporting`
// ("ModuleKit/AnalyticsReporting.h"). Main thread.
class TallyReporting : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
