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

// Names the application and configures `factory` from the chosen file or the built-in configuration; a
// failure is printed on `out` as one line and swallowed, and a factory that is still unconfigured then
// takes the built-in configuration, so that no line is lost. Must not create loggers: it runs inside the
// once-per-process guard that creating a logger takes.
void configureLogging(logging::LoggerFactory& factory, const std::optional<foundation::URL>& customConfigURL,
                      std::ostream& out);

}  // namespace mosaicore::detail
