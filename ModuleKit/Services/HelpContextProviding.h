#pragma once

#include "Platform/Foundation/Object.h"

namespace modulekit {

// The help-context service: which help page belongs to what the user sees. The host implements it and
// registers it under `ServiceName::HelpContextProvider` (the object it registers also adopts
// `BackgroundServiceProtocol`, as every registered service does). Main thread.
class HelpContextProviding : public virtual foundation::Object {};

}  // namespace modulekit
