#pragma once

// The global navigation entry points of the module host; each reaches the router through the current
// module manager. Main thread.

namespace modulekit {

// Submits the start-up navigation to the router. Stops the process when no module manager has created
// its router yet.
void performStartupNavigation();

}  // namespace modulekit
