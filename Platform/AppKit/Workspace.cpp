#include "Platform/AppKit/Workspace.h"

#include "Platform/AppKit/SystemSleepWatcher.h"

namespace appkit {

Workspace::Workspace() : notificationCenter_(foundation::NotificationCenter::create()) {}

const std::shared_ptr<Workspace>& Workspace::shared() {
  // Never destroyed: observers registered on its centre may be removed while the process exits.
  static const auto* workspace = new std::shared_ptr<Workspace>(new Workspace());
  return *workspace;
}

void Workspace::observeSystemSleep() { SystemSleepWatcher::startShared(); }

}  // namespace appkit
