#pragma once

#include <memory>

#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"

namespace mosaicore::detail {

// The process's one event-log manager, shared by the event log and the activity statistics: made by the
// shared factory on the first call and kept for the life of the process; null for good when there was no
// factory (or it answered none) at that first call. Safe against concurrent first calls; any thread.
std::shared_ptr<koapi::KOAPIEventLogManagerProtocol> eventLogManager();

// Forgets the manager, so that the next call makes it again. For tests only, while no request runs.
void resetEventLogManagerForTesting();

}  // namespace mosaicore::detail
