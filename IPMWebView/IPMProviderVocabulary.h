#pragma once

// What the message views need of the messaging provider's vocabulary: the size validator applied to
// loaded content and the context of one request or displayed view.

#include <memory>
#include <optional>
#include <string>

#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"
#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"

namespace ipmwebview {

// Decides whether rendered content of a size fits the space offered. Thread rules are the adopter's.
class IPMViewSizeValidator {
 public:
  virtual ~IPMViewSizeValidator() = default;
  virtual bool isAcceptable(appkit::Size size) const = 0;
  // What is accepted, for log lines.
  virtual std::string info() const = 0;
};

// The context that accompanies one request or one displayed view. A value; any thread.
struct IPMSessionContext {
  std::optional<foundation::AnyDictionary> params;
  std::optional<std::string> hashTag;
  std::shared_ptr<mosaicore::IPMActionHandling> actionHandler;
  std::shared_ptr<const IPMViewSizeValidator> validator;
  std::shared_ptr<toolkit::RxObservable<bool>> flowFinishObserver;
  std::optional<std::string> appToUse;
};

}  // namespace ipmwebview
