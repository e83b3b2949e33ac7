#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's virus-scan manager: scans and the quarantine. Usable from any thread; its blocking calls
// run on the caller's thread. Its calls are declared with the areas that use them.
class KOAPIVirusScanManagerProtocol : public virtual foundation::Object {};

}  // namespace koapi
