#pragma once

#include "Platform/Foundation/Object.h"

namespace modulekit {

// A product feature's source of event-log rows. The feature registry only gathers these objects from the
// features that have them; the event-log screens that read them declare and call their members. Threads
// as the implementation says.
class EventLogProvider : public virtual foundation::Object {};

}  // namespace modulekit
