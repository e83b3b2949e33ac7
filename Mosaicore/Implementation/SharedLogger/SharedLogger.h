#pragma once

// Where the framework's loggers come from: one exception-safe logger per request, by identifier, with the
// logging framework configured once per process when the first logger is requested.

#include <memory>
#include <optional>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/URL.h"

namespace mosaicore {

// Hands out loggers and runs the one-time logging set-up. Static members only; usable from any thread
// (concurrent first callers wait for the one set-up).
//
// The set-up picks the first configuration that exists: an override file
// "<local Application Support>/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf" (announced on
// standard output), else `customConfigURL`, else the main bundle's resource
// "com.zem.osx.lumetrail.ui.log.conf", else a built-in console configuration at "info". A configuration
// that fails is reported on standard output and logging goes on with the built-in configuration.
class SharedLogger {
 public:
  // The identifier of a logger.
  struct Identifiers : foundation::StringIdentifier<Identifiers> {
    static const Identifiers Mosaicore;
    static const Identifiers Quarantine;
    static const Identifiers MainBundle;
    static const Identifiers Shields;
    static const Identifiers Dashboard;
    static const Identifiers Scanning;
    static const Identifiers Preferences;
    static const Identifiers Services;
    static const Identifiers IPMStuff;  // "IPM"
    static const Identifiers Notifications;
    static const Identifiers NotificationsHistory;
    static const Identifiers Airwarden;
    static const Identifiers ReduRare;
  };

  SharedLogger() = delete;

  // A new exception-safe logger around the logging framework's logger of the identifier; the first call
  // of the process configures logging.
  static std::shared_ptr<ExceptionSafeLogger> createLogger(const Identifiers& withIdentifier);

  // The host's logging configuration file, to be set before the first logger is created; a later change
  // has no effect.
  static std::optional<foundation::URL> customConfigURL();
  static void setCustomConfigURL(std::optional<foundation::URL> url);
};

inline const SharedLogger::Identifiers SharedLogger::Identifiers::Mosaicore{"Mosaicore"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Quarantine{"Quarantine"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::MainBundle{"MainBundle"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Shields{"Shields"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Dashboard{"Dashboard"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Scanning{"Scanning"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Preferences{"Preferences"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Services{"Services"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::IPMStuff{"IPM"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Notifications{"Notifications"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::NotificationsHistory{"NotificationsHistory"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::Airwarden{"Airwarden"};
inline const SharedLogger::Identifiers SharedLogger::Identifiers::ReduRare{"ReduRare"};

}  // namespace mosaicore
