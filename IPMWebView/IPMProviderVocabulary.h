#pragma once

// What the message views need of the messaging provider's vocabulary: the size validator applied to
// loaded content and the context of one request or displayed view. They are the framework's own types,
// so a host hands the views the same validators and contexts it gives the provider.

#include "Mosaicore/Implementation/IPM/IPMSessionContext.h"
#include "Mosaicore/Implementation/IPM/IPMViewSizeValidator.h"

namespace ipmwebview {

using IPMViewSizeValidator = mosaicore::IPMViewSizeValidator;
using IPMSessionContext = mosaicore::IPMSessionContext;

}  // namespace ipmwebview
