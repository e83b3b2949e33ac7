#pragma once

// Diagnostics of the platform libraries: what they notice about their environment (a damaged settings
// file, no system bus) and report without failing. The libraries do not depend on the logging framework;
// whoever sets logging up connects a handler, which writes the lines through its loggers.

#include <functional>
#include <string>

namespace foundation {

enum class DiagnosticLevel {
  info,     // the process goes on without something optional
  warning,  // something was damaged or lost and has been worked around
};

// Takes one diagnostic line; the subsystem names what noticed it ("user defaults", "system sleep").
using DiagnosticHandler =
    std::function<void(DiagnosticLevel, const std::string& subsystem, const std::string& message)>;

// Reports a diagnostic. With a handler connected it goes to the handler. Without one a warning is
// written to standard error ("warning: <subsystem>: <message>"), and an info line is kept until a handler
// is connected (a program that never connects one is not told). Any thread.
void reportDiagnostic(DiagnosticLevel level, const std::string& subsystem, const std::string& message);

// Connects `handler` (none: disconnects), and hands it the info lines kept so far, in order. Called
// without any lock held, so the handler may report diagnostics itself. Any thread.
void setDiagnosticHandler(DiagnosticHandler handler);

}  // namespace foundation
