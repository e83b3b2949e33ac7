#pragma once

// The workspace: the system around the application. It carries its own notification centre, on which the
// system announces session events such as power-off, sleep and wake.

#include <memory>
#include <string>

#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

// The process's view of the system session, with its own notification centre (not the default one).
// Usable from any thread; its notifications arrive on whichever thread the system posts them.
class Workspace : public foundation::Object {
 public:
  // Posted on the workspace's centre when the system is about to power off.
  static inline const std::string willPowerOffNotification = "NSWorkspaceWillPowerOffNotification";
  // Posted on the workspace's centre, on the main thread, when the system is about to sleep and when it
  // has woken up (see `observeSystemSleep`).
  static inline const std::string willSleepNotification = "NSWorkspaceWillSleepNotification";
  static inline const std::string didWakeNotification = "NSWorkspaceDidWakeNotification";

  // The one workspace object.
  static const std::shared_ptr<Workspace>& shared();

  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::shared_ptr<foundation::NotificationCenter>& notificationCenter() const { return notificationCenter_; }

  // Asks the desktop to open `url` through the process's opener (`WorkspaceOpener::current()`); answers
  // whether the request could be made. Any thread.
  bool open(const foundation::URL& url) const { return WorkspaceOpener::current()->open(url); }

  // Starts turning the system's sleep and wake into the two notifications above (from the login
  // manager's signal on the system bus); later calls do nothing. Where there is no system bus this is
  // logged once and nothing is posted. Call it at start-up; any thread.
  void observeSystemSleep();

 protected:
  Workspace();

 private:
  std::shared_ptr<foundation::NotificationCenter> notificationCenter_;
};

}  // namespace appkit
