#pragma once

#include "Platform/Foundation/Object.h"

namespace modulekit {

// The state the VPN feature shares with the rest of the application. The host implements it and registers
// it under `ServiceName::VPNShared` (the object it registers also adopts `BackgroundServiceProtocol`, as
// every registered service does). Main thread.
class VPNSharedFeatureProtocol : public virtual foundation::Object {};

}  // namespace modulekit
