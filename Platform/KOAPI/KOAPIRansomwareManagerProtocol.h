#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's ransomware-protection manager: protected folders and their rules. Usable from any thread;
// its blocking calls run on the caller's thread. Its calls are declared with the areas that use them.
class KOAPIRansomwareManagerProtocol : public virtual foundation::Object {};

}  // namespace koapi
