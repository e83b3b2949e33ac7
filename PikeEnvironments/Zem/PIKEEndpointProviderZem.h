#pragma once

#include "PikeEnvironments/PIKEEndpointProviderProtocol.h"
#include "PikeEnvironments/PIKEEnvironments.h"
#include "Platform/Foundation/URL.h"

namespace pike {

// The brand's table of base URLs for one environment (the `prod` table for `prod`, the `int` table
// otherwise). Holds only its environment, never changed; usable from any thread.
class PIKEEndpointProviderZem : public PIKEEndpointProviderProtocol {
 public:
  explicit PIKEEndpointProviderZem(PIKEEnvironments env) : env(env) {}

  // The entry of the kind in the environment's table; every entry is a valid HTTPS URL.
  foundation::URL endpoint(PIKEEndpoints for_) const override;

  const PIKEEnvironments env;
};

}  // namespace pike
