#pragma once

#include "Platform/Foundation/Object.h"

namespace koapi {

// The back end's event-log manager: the event log and the activity statistics. Usable from any thread; its
// blocking calls run on the caller's thread. Its calls are declared with the areas that use them.
class KOAPIEventLogManagerProtocol : public virtual foundation::Object {};

}  // namespace koapi
