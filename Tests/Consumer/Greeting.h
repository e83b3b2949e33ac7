#pragma once

// What the host and its plug-in agree on: the service the plug-in registers, and its name.

#include <string>

#include "ModuleKit/SharedServices.h"

namespace consumer {

inline const std::string kGreetingServiceName = "Consumer.Greeting";

class GreetingProviding : public virtual modulekit::BackgroundServiceProtocol {
 public:
  virtual std::string greeting() const = 0;
};

}  // namespace consumer
