#pragma once

#include "Platform/Foundation/Object.h"

namespace modulekit {

// The service that configures the application for the product variant it runs as. The host implements it
// and registers it under `ServiceName::VariantConfigurator` (the object it registers also adopts
// `BackgroundServiceProtocol`, as every registered service does). Main thread.
class VariantConfigurator : public virtual foundation::Object {};

}  // namespace modulekit
