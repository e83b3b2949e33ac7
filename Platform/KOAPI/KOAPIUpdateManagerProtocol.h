#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's update manager: checks for and installs product updates. Usable from any thread; its
// blocking calls run on the caller's thread. Its calls are declared with the areas that use them.
class KOAPIUpdateManagerProtocol : public virtual foundation::Object {};

}  // namespace koapi
