#pragma once

#include "PikeEnvironments/PIKEEnvironments.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"

namespace pike {

// Answers the base URL of each endpoint kind in one environment. Adopters hold no mutable state, so they
// may be shared and used from any thread.
class PIKEEndpointProviderProtocol : public virtual foundation::Object {
 public:
  virtual foundation::URL endpoint(PIKEEndpoints for_) const = 0;
};

}  // namespace pike
