#pragma once

#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"

namespace ipmcontent {

// The system clock in seconds since 1970. Stateless; any thread.
class IPMContentSystemTimeProvider final : public IPMContentTimeProviderProtocol {
 public:
  double currentTime() const override;
};

}  // namespace ipmcontent
