#include "PikeEnvironments/Zem/PIKEEnvironmentProviderZem.h"

namespace pike {

std::shared_ptr<PIKEEndpointProviderProtocol> PIKEEnvironmentProviderZem::endpoints(PIKEEnvironments for_) const {
  return std::make_shared<PIKEEndpointProviderZem>(for_);
}

}  // namespace pike
