#pragma once

// The steps of the one-time logging set-up, apart from the once-per-process guard, so that each source of
// configuration can be exercised on a factory of its own.

#include <optional>
#include <ostream>

#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "Platform/Logging/LoggerFactory.h"

namespace mosaicore::detail {

// The configuration file the set-up uses: the override file when it exists (announced on `out`), else
// `customConfigURL`, else the main bundle's resource; none when there is no file to use.
std::optional<foundation::URL> chooseLoggingConfiguration(const std::optional<foundation::URL>& customConfigURL,
                                                          std::ostream& out);

// The configuration used when there is no file: a console appender and the root logger at "info".
foundation::AnyDictionary builtInLoggingConfiguration();

// The identifier of the logger that the set-up's own lines and the platform's diagnostics go to.
inline constexpr const char* kLoggingSetUpLoggerIdentifier = "Mosaicore";

// Names the application and configures `factory` from the chosen file or the built-in configuration; a
// failure is swallowed, and a factory that is still unconfigured then takes the built-in configuration,
// so that no line is lost. What the set-up has to say (the override file it uses at "info", a rejected
// configuration as one "error" line) is then written through the factory's
// `kLoggingSetUpLoggerIdentifier` logger, never on standard output. Must not create loggers of
// `SharedLogger`: it runs inside the once-per-process guard that creating one takes.
void configureLogging(logging::LoggerFactory& factory, const std::optional<foundation::URL>& customConfigURL);

// Connects the platform's diagnostics (`foundation::setDiagnosticHandler`) to `factory`'s
// `kLoggingSetUpLoggerIdentifier` logger: info lines at "info", warnings at "warning".
void connectPlatformDiagnostics(const std::shared_ptr<logging::LoggerFactory>& factory);

}  // namespace mosaicore::detail
