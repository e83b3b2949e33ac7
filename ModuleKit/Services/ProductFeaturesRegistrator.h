#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The registry of product features: every feature provider of the application's modules, and what the
// dashboard collects from them. The application registers one under `ServiceName::ProductFeatures`; its
// requirements are declared with the feature registry. Main thread.
//
// The interface with its requirements is `mosaicore::ProductFeaturesRegistrator`
// ("Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"), found with `mosaicore::features`.
class ProductFeaturesRegistrator : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
