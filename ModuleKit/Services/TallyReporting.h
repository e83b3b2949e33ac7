#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The telemetry service: screen views, clicks and custom events reported by screens and the router. The
// host implements it and registers it under `ServiceName::AnalyticsReporting`; its operations are
// declared with the analytics reporting. Main thread.
class TallyReporting : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
