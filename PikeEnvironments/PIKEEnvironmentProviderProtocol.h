#pragma once

#include <memory>

#include "PikeEnvironments/PIKEEndpointProviderProtocol.h"
#include "PikeEnvironments/PIKEEnvironments.h"
#include "Platform/Foundation/Object.h"

namespace pike {

// Answers the endpoint provider of each environment: a brand's table behind one contract. Adopters hold
// no mutable state and may be used from any thread.
class PIKEEnvironmentProviderProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<PIKEEndpointProviderProtocol> endpoints(PIKEEnvironments for_) const = 0;
};

}  // namespace pike
