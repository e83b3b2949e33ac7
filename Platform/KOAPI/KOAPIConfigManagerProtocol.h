#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's configuration manager: shield, ransomware-shield, privacy-consent and virus-scan settings.
// Usable from any thread; its blocking calls run on the caller's thread. Its calls are declared with the
// areas that use them.
class KOAPIConfigManagerProtocol : public virtual foundation::Object {};

}  // namespace koapi
