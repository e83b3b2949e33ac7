#include "Mosaicore/Implementation/SharedLogger/OpenInWorkspace.h"

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/AppKit/Workspace.h"

namespace mosaicore {

void openInWorkspace(const foundation::URL& url) {
  // Made once, on first use.
  static const std::shared_ptr<ExceptionSafeLogger> logger = SharedLogger::createLogger(
      SharedLogger::Identifiers::Mosaicore);
  logger->info("Opening URL " + url.description(), "openInWorkspace()", __FILE__, __LINE__);
  (void)appkit::Workspace::shared()->open(url);
}

}  // namespace mosaicore
