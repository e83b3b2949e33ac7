#pragma once

// One logger of the logging framework: lines of one identifier, filtered by an output level and written
// to the appenders its configuration gives it.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace logging {

class Appender;
class LoggerFactory;

// A logger handed out by `LoggerFactory`, one per identifier. Usable from any thread: the output level is
// atomic, and appenders are called without any lock of the logger held.
class CoreLogger : public foundation::Object {
 public:
  // Levels in rising order. A line passes when its level is at least the output level.
  enum class Level : int {
    verbose = 0,
    debug = 1,
    info = 2,
    notice = 3,
    warning = 4,
    error = 5,
    severe = 6,
    alert = 7,
    emergency = 8,
  };

  // Makes the text of a line; called only for a line that passes the level check. None writes nothing.
  using MessageClosure = std::function<std::optional<std::string>()>;

  const std::string& identifier() const { return identifier_; }

  Level outputLevel() const { return static_cast<Level>(outputLevel_.load(std::memory_order_relaxed)); }
  void setOutputLevel(Level level) { outputLevel_.store(static_cast<int>(level), std::memory_order_relaxed); }
  bool isEnabled(Level level) const { return static_cast<int>(level) >= outputLevel_.load(std::memory_order_relaxed); }

  // The generic entry: when `level` passes, calls `closure` and writes its text with the call site and
  // user info to every appender. An exception thrown by an appender (or by the closure) reaches the
  // caller; the appenders after it do not get the line.
  void logln(Level level, std::string_view functionName, std::string_view fileName, int lineNumber,
             const foundation::AnyDictionary& userInfo, const MessageClosure& closure);

  // Two entries per level: a message form and a closure form whose closure is not called when the line
  // is filtered out.
#define MOSAICORE_CORELOGGER_LEVEL(name, level)                                                            \
  void name(std::string message, std::string_view functionName, std::string_view fileName, int lineNumber, \
            const foundation::AnyDictionary& userInfo = {}) {                                              \
    logln(level, functionName, fileName, lineNumber, userInfo,                                             \
          [&]() -> std::optional<std::string> { return std::move(message); });                             \
  }                                                                                                        \
  void name(std::string_view functionName, std::string_view fileName, int lineNumber,                      \
            const foundation::AnyDictionary& userInfo, const MessageClosure& closure) {                    \
    logln(level, functionName, fileName, lineNumber, userInfo, closure);                                   \
  }
  MOSAICORE_CORELOGGER_LEVEL(verbose, Level::verbose)
  MOSAICORE_CORELOGGER_LEVEL(debug, Level::debug)
  MOSAICORE_CORELOGGER_LEVEL(info, Level::info)
  MOSAICORE_CORELOGGER_LEVEL(warning, Level::warning)
  MOSAICORE_CORELOGGER_LEVEL(error, Level::error)
  MOSAICORE_CORELOGGER_LEVEL(severe, Level::severe)
#undef MOSAICORE_CORELOGGER_LEVEL

  // The appenders the logger writes to, as configured.
  std::vector<std::shared_ptr<Appender>> appenders() const;

  CoreLogger(const CoreLogger&) = delete;
  CoreLogger& operator=(const CoreLogger&) = delete;

 private:
  friend class LoggerFactory;
  CoreLogger(std::string identifier, Level level, std::vector<std::shared_ptr<Appender>> appenders);
  void reconfigure(Level level, std::vector<std::shared_ptr<Appender>> appenders);

  const std::string identifier_;
  std::atomic<int> outputLevel_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Appender>> appenders_;
};

// The lower-case name of a level as configuration files write it ("info", "severe", ...).
std::string levelName(CoreLogger::Level level);
// The level a configuration file names, or none.
std::optional<CoreLogger::Level> levelNamed(std::string_view name);

}  // namespace logging

template <>
struct foundation::EnumTraits<logging::CoreLogger::Level> {
  using Level = logging::CoreLogger::Level;
  static constexpr std::array cases{
      std::pair{Level::verbose, 0}, std::pair{Level::debug, 1},   std::pair{Level::info, 2},
      std::pair{Level::notice, 3},  std::pair{Level::warning, 4}, std::pair{Level::error, 5},
      std::pair{Level::severe, 6},  std::pair{Level::alert, 7},   std::pair{Level::emergency, 8},
  };
};
