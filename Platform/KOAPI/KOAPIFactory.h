#pragma once

// The entry to the back end: a process-wide factory of managers, the back end's folders, and the log
// sink through which the back end writes its own lines.
//
// How every manager represents the back end, for all areas alike:
// - A blocking call runs on the caller's thread and reports a failure by throwing a `foundation::NSError`
//   (most of `KOAPIErrorDomain`; code 9 anywhere is an authorisation the user cancelled). A call that
//   succeeds returns normally; one that answers an object answers null when the back end has nothing to
//   say (the caller decides what that means; the framework's workers fail with code 1 of their own
//   domain).
// - Members of the parameter and configuration objects are optional: absent means "not part of this
//   object", and in a write "no change".
// - Notification user info carries objects as `std::shared_ptr<foundation::Object>`, numbers and
//   Booleans (the services status) as `foundation::Number` and text as `std::string`
//   (`KOAPINotifications.h`).
// - Each `create...` call makes a new manager; null means the back end cannot serve that area now.

#include <memory>
#include <string>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIConfigManagerProtocol.h"
#include "Platform/KOAPI/KOAPIEventLogManagerProtocol.h"
#include "Platform/KOAPI/KOAPILoggerProtocol.h"
#include "Platform/KOAPI/KOAPIRansomwareManagerProtocol.h"
#include "Platform/KOAPI/KOAPIUpdateManagerProtocol.h"
#include "Platform/KOAPI/KOAPIVirusScanManagerProtocol.h"
#include "Platform/KOAPI/KOAPIXpcAuthenticatorProtocol.h"

namespace koapi {

// Makes the managers through which the host talks to the back end. One instance serves the process: a
// host (or a test) installs it with `setSharedInstance`, and without one the back end is out of reach.
// Every member may be called from any thread.
class KOAPIFactory : public virtual foundation::Object {
 public:
  // Known folders of `locationFor`.
  static constexpr int kBackEndLocation = 1;
  // Where the back end keeps its files unless the host points it elsewhere.
  static constexpr const char* kDefaultBackEndLocation = "/var/lib/koapi";

  // The installed factory, or null when none is installed.
  static std::shared_ptr<KOAPIFactory> sharedInstance();
  // Installs the factory of the process (null removes it); later calls of `sharedInstance` answer it.
  static void setSharedInstance(std::shared_ptr<KOAPIFactory> factory);

  // The path of one of the back end's folders; 1 is the folder of its data files. Throws an `NSError` of
  // `KOAPIErrorDomain` with `invalidArgument` for a location it does not know.
  static std::string locationFor(int location);
  // Points a known location at another folder (tests use a temporary one); throws like `locationFor`
  // for an unknown location or an empty path.
  static void setLocation(int location, const std::string& path);
  // Returns every location to its default.
  static void resetLocations();

  // Hands the back end the sink for its log lines (null: the back end logs nothing). The sink is held
  // strongly until it is replaced.
  static void setLogger(std::shared_ptr<KOAPILoggerProtocol> logger);
  static std::shared_ptr<KOAPILoggerProtocol> logger();
  // Sends one line to the installed sink, if there is one. The sink is called without any lock held.
  static void log(const std::string& message, KOAPILogSeverity severity);

  // Each call makes a new manager that the caller keeps; null when the back end cannot serve it.
  virtual std::shared_ptr<KOAPIConfigManagerProtocol> createConfig() = 0;
  virtual std::shared_ptr<KOAPIRansomwareManagerProtocol> createRansomwareManager() = 0;
  virtual std::shared_ptr<KOAPIVirusScanManagerProtocol> createVSManager() = 0;
  virtual std::shared_ptr<KOAPIEventLogManagerProtocol> createEventLogManager() = 0;
  virtual std::shared_ptr<KOAPIUpdateManagerProtocol> createUpdateManager() = 0;
  virtual std::shared_ptr<KOAPIXpcAuthenticatorProtocol> createXpcAuthenticator() = 0;
};

}  // namespace koapi
