#pragma once

// What the help-context service is told about the screen the user sees: the parameters a help message
// is filled with. The service itself is the host's (`modulekit::HelpContextProviding`, found with
// `modulekit::helpContext(services)`).

#include <utility>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace mosaicore {

// A help context. Threads as the implementation says.
class HelpContextProtocol : public virtual foundation::Object {
 public:
  virtual foundation::AnyDictionary ipmParameters() const = 0;
};

// A help context whose parameters are fixed when it is made. Immutable; any thread.
class HelpContext : public HelpContextProtocol {
 public:
  explicit HelpContext(foundation::AnyDictionary ipmParameters) : ipmParameters_(std::move(ipmParameters)) {}

  foundation::AnyDictionary ipmParameters() const override { return ipmParameters_; }

 private:
  const foundation::AnyDictionary ipmParameters_;
};

}  // namespace mosaicore
