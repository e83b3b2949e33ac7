#pragma once

// The messaging pipeline's clock, which the host may replace. Apart from the key-value store
// (IPMContentStoring.h) so that what needs only the time does not parse the JSON library.

#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// The pipeline's clock: the current time in seconds since 1970. Any thread.
class IPMContentTimeProviderProtocol : public virtual foundation::Object {
 public:
  virtual double currentTime() const = 0;
};

}  // namespace ipmcontent
