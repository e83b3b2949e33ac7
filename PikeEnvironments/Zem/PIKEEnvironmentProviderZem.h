#pragma once

#include <memory>

#include "PikeEnvironments/PIKEEnvironmentProviderProtocol.h"
#include "PikeEnvironments/Zem/PIKEEndpointProviderZem.h"

namespace pike {

// The brand's environment provider: answers a new endpoint provider of the brand's table for an
// environment. Stateless; usable from any thread.
class PIKEEnvironmentProviderZem : public PIKEEnvironmentProviderProtocol {
 public:
  PIKEEnvironmentProviderZem() = default;
  std::shared_ptr<PIKEEndpointProviderProtocol> endpoints(PIKEEnvironments for_) const override;
};

}  // namespace pike
