#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that installs companion products of the family from within the application. The host
// implements it and registers it under `ServiceName::PikeCrossInstall`. Main thread.
class PikeCrossInstalling : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
