#pragma once

// What the host displayers of in-product messages currently show, per placement, as the framework's
// readers see it: the dashboard's status merger watches every placement and reads what is shown. The
// content module declares these interfaces and its `IPMDisplayableContentStorage` implements them; the
// framework names them here.

#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"

namespace mosaicore {

// Whatever the host keeps for one displayed message. A context that is also a `ProductFeatureStatusInfo`
// joins the dashboard's status list.
using IPMContentDisplayedContext = ipmcontent::IPMContentDisplayedContext;
using IPMDisplayableContentPlacementStoring = ipmcontent::IPMDisplayableContentPlacementStoring;
using IPMDisplayableContentStoring = ipmcontent::IPMDisplayableContentStoring;

}  // namespace mosaicore
