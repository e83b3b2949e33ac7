#pragma once

// The page engine behind the example's web views.

namespace example {

// Installs, for every web view made from now on, the headless engine over the URL session with the
// host's scripts: a page measures 480 by 320, and a script the application runs in a page (the script
// bridge's answer) is printed as a "page:" line and posts `PageDidRunScriptNotification`. Main thread.
void installHeadlessPageEngine();

}  // namespace example
