#pragma once

#include "Platform/Foundation/URL.h"

namespace mosaicore {

// Logs "Opening URL <url>" on the framework's logger and asks the workspace to open the URL; the
// workspace's answer is not looked at. May be called from any thread.
void openInWorkspace(const foundation::URL& url);

}  // namespace mosaicore
