#pragma once

#include "ToolKit/ObservableCombinators.h"

namespace mosaicore {

// The toolkit's line of notifications, which the dashboard's mergers and the model workers use too.
using toolkit::NotificationLine;

}  // namespace mosaicore
