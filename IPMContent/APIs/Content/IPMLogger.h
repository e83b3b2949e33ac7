#pragma once

// The logger contract of the content module: the host implements `log`, and the module writes through
// the `warning`, `info` and `debug` shorthands, which build their message only if the logger asks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Object.h"

namespace ipmcontent {

enum class IPMLogLevel { warning, info, debug };

// Yields the text of a log line, or nothing. Built where the line is written and evaluated only by a
// logger that writes it; a logger may keep it beyond the call, so it owns what it captures.
using IPMLogMessage = std::function<std::optional<std::string>()>;

// Where the content module's log lines go, implemented by the host. May be called from any thread on
// which the messaging pipeline runs.
class IPMLogger : public virtual foundation::Object {
 public:
  // `functionName` names the calling operation ("parse") and `fileName` its source file; both
  // are static texts that outlive any kept `closure`.
  virtual void log(IPMLogLevel level, std::string_view functionName, std::string_view fileName, int lineNumber,
                   IPMLogMessage closure) = 0;

  // `log` at the level of the name, with the file and line of the call.
  void warning(IPMLogMessage message, std::string_view functionName, const char* fileName = __builtin_FILE(),
               int lineNumber = __builtin_LINE()) {
    log(IPMLogLevel::warning, functionName, fileName, lineNumber, std::move(message));
  }
  void info(IPMLogMessage message, std::string_view functionName, const char* fileName = __builtin_FILE(),
            int lineNumber = __builtin_LINE()) {
    log(IPMLogLevel::info, functionName, fileName, lineNumber, std::move(message));
  }
  void debug(IPMLogMessage message, std::string_view functionName, const char* fileName = __builtin_FILE(),
             int lineNumber = __builtin_LINE()) {
    log(IPMLogLevel::debug, functionName, fileName, lineNumber, std::move(message));
  }
};

}  // namespace ipmcontent
