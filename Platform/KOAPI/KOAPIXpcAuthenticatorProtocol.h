#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's authorisation object: asks the user to authorise privileged changes. Usable from any
// thread; its blocking calls run on the caller's thread. Its calls are declared with the areas that use
// them.
class KOAPIXpcAuthenticatorProtocol : public virtual foundation::Object {};

}  // namespace koapi
