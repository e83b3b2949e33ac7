#pragma once

#include <memory>
#include <optional>
#include <string>

#include "IPMContent/APIs/Content/IPMActionHandling.h"
#include "IPMContent/APIs/Content/IPMViewSizeValidator.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"

namespace ipmcontent {

// What accompanies one request to the messaging provider, or one displayed message view: the element's
// parameters, a hash tag for the page, who carries out the page's actions, the size check of the rendered
// content, an observable the flow reports its end on and the application to open links with. Every part
// is optional; made member by member in this order (`IPMSessionContext{params, hashTag, ...}`). A value;
// any thread (the objects it carries say how they are used).
struct IPMSessionContext {
  std::optional<foundation::AnyDictionary> params;
  std::optional<std::string> hashTag;
  std::shared_ptr<IPMActionHandling> actionHandler;
  std::shared_ptr<const IPMViewSizeValidator> validator;
  std::shared_ptr<toolkit::RxObservable<bool>> flowFinishObserver;
  std::optional<std::string> appToUse;
};

}  // namespace ipmcontent
