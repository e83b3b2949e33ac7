#pragma once

// The context of one request to the messaging provider under the framework's name, with the action
// handling and size validators it carries. It is the content module's type, so that the message views
// use it without the framework.

#include "IPMContent/APIs/Content/IPMSessionContext.h"
#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"
#include "Mosaicore/Implementation/IPM/IPMViewSizeValidator.h"

namespace mosaicore {

using ipmcontent::IPMSessionContext;

}  // namespace mosaicore
