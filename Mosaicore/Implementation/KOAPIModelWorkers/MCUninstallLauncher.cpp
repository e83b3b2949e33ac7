#include "Mosaicore/Implementation/KOAPIModelWorkers/MCUninstallLauncher.h"

#include "Mosaicore/Implementation/SharedLogger/OpenInWorkspace.h"
#include "Platform/Foundation/URL.h"

namespace mosaicore {

void MCUninstallLauncher::runUninstaller() { openInWorkspace(foundation::URL::fileURLWithPath(kUninstallerPath)); }

}  // namespace mosaicore
