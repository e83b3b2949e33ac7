#pragma once

#include "ModuleKit/SharedServices.h"

namespace modulekit {

// The service that adapts the product's content to the installed variant (which features, messages and
// widgets the application shows). The host implements it and registers it under
// `ServiceName::ApplicationMorphing`; its requirements are declared with the widget registrations. Main
// thread.
//
// The interface with its requirements is `mosaicore::ApplicationMorphing`
// ("Mosaicore/Implementation/ProductFeatures/ApplicationMorphing.h"), found with `mosaicore::appMorphing`.
class ApplicationMorphing : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit
