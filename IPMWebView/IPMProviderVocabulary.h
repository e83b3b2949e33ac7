#pragma once

// What the message views need of the messaging provider's vocabulary: the size validator applied to
// loaded content and the context of one request or displayed view. They are the content module's types,
// which the framework uses under its own names, so a host hands the views the same validators and
// contexts it gives the provider.

#include "IPMContent/APIs/Content/IPMSessionContext.h"
#include "IPMContent/APIs/Content/IPMViewSizeValidator.h"

namespace ipmwebview {

using IPMViewSizeValidator = ipmcontent::IPMViewSizeValidator;
using IPMSessionContext = ipmcontent::IPMSessionContext;

}  // namespace ipmwebview
