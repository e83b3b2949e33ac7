#pragma once

// What a product feature contributes to the smart scan. The feature contract only passes these objects on;
// the smart-scan flow declares and calls their members.

#include "Platform/Foundation/Object.h"

namespace modulekit {

// A feature's smart-scan plug-in. Threads as the implementation says.
class SmartScanPluginProvider : public virtual foundation::Object {};

// A feature's smart-scan result widget; features keep several in a list. Main thread.
class SmartScanWidgetProvider : public virtual foundation::Object {};

}  // namespace modulekit
