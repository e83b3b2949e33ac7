#pragma once

// The size validators under the framework's names. They are the content module's types, so that the
// message views use them without the framework.

#include "IPMContent/APIs/Content/IPMViewSizeValidator.h"

namespace mosaicore {

using ipmcontent::IPMViewAnySizeValidator;
using ipmcontent::IPMViewExactSizeValidator;
using ipmcontent::IPMViewRangeSizeValidator;
using ipmcontent::IPMViewSizeValidator;
using ipmcontent::IPMViewSizeValidatorOptions;

}  // namespace mosaicore
