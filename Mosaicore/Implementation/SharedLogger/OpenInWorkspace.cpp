#include "Mosaicore/Implementation/SharedLogger/OpenInWorkspace.h"

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/AppKit/WorkspaceOpener.h"

namespace mosaicore {

void openInWorkspace(const foundation::URL& url) {
  // Made once, on first use.
  static const std::shared_ptr<ExceptionSafeLogger> logger =
      SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore);
  logger->info("Opening URL " + url.description(), "openInWorkspace()", __FILE__, __LINE__);
  (void)appkit::WorkspaceOpener::current()->open(url);
}

}  // namespace mosaicore
