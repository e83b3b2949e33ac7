#pragma once

// The logging framework's entry: one factory per process, configured from a JSON file or dictionary,
// handing out one `CoreLogger` per identifier.
//
// Configuration (keys exactly so):
//   {
//     "appenders": { "<name>": { "type": "console" }
//                    "<name>": { "type": "file", "path": "/var/log/x.log",
//                                "maxFileSize": 1048576, "maxFileCount": 3 }   // both optional
//                    "<name>": { "type": "memory", "capacity": 1000 } },        // capacity optional
//     "loggers":   { "Root": { "severity": "info", "appenders": [ "<name>" ] },
//                    "<identifier>": { "severity": "debug" } }
//   }
// Severities: "verbose", "debug", "info", "notice", "warning", "error", "severe", "alert", "emergency".
// A logger not listed, and a listed one without "severity" or "appenders", takes them from "Root"
// (default: "info", no appenders). Members not named here are ignored. A file appender's "path" with a
// NUL byte (an escaped "\u0000") is refused: the system would open the shorter name before it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "Platform/Logging/Appender.h"
#include "Platform/Logging/CoreLogger.h"

namespace logging {

inline constexpr const char* kLoggerFactoryErrorDomain = "Logging.LoggerFactoryErrors";

// Why configuring failed, with a text that says what was wrong.
class LoggerFactoryErrors : public foundation::ErrorBase<LoggerFactoryErrors> {
 public:
  enum class Code {
    // The configuration is not valid: not JSON, a value of the wrong type, an unknown appender type or
    // severity, a reference to an appender that is not defined.
    invalidConfiguration = 0,
    // The configuration could not be put to work: its file cannot be read, an appender's file cannot be
    // opened.
    initializationFailed = 1,
  };

  static LoggerFactoryErrors invalidConfiguration(std::string text) {
    return LoggerFactoryErrors(Code::invalidConfiguration, std::move(text));
  }
  static LoggerFactoryErrors initializationFailed(std::string text) {
    return LoggerFactoryErrors(Code::initializationFailed, std::move(text));
  }

  Code code() const { return code_; }
  const std::string& text() const { return text_; }
  std::string description() const override { return text_; }
  foundation::NSError nsError() const override;

 private:
  LoggerFactoryErrors(Code code, std::string text) : code_(code), text_(std::move(text)) {}
  Code code_;
  std::string text_;
};

// Makes an appender of a registered type from its configuration object; throws `LoggerFactoryErrors`.
using AppenderMaker = std::function<std::shared_ptr<Appender>(const std::string& name, const nlohmann::json& settings)>;

// Configures logging and hands out loggers. Usable from any thread; configuring replaces the appenders
// and levels of every logger handed out so far.
class LoggerFactory : public foundation::Object {
 public:
  // The factory of the process.
  static const std::shared_ptr<LoggerFactory>& sharedInstance();
  // A factory of its own, not shared (tests).
  [[nodiscard]] static std::shared_ptr<LoggerFactory> create();

  // The product name written in every line, when set.
  static std::optional<std::string> applicationName();
  static void setApplicationName(std::optional<std::string> name);

  // Registers an appender type for configurations ("console", "file" and "memory" are built in and
  // cannot be replaced). Usable from any thread.
  static void registerAppenderType(const std::string& type, AppenderMaker maker);

  // Configures from the JSON file at a file URL. Throws `LoggerFactoryErrors`.
  void configure(const foundation::URL& fileURL);
  // Configures from a dictionary of the same shape. Throws `LoggerFactoryErrors`.
  void configure(const foundation::AnyDictionary& dictionary);
  // Configures from a JSON value of that shape. Throws `LoggerFactoryErrors`.
  void configureJSON(const nlohmann::json& configuration);

  // True once a configuration was accepted.
  bool isConfigured() const;
  // The configuration in effect, as accepted; none before the first.
  std::optional<nlohmann::json> configuration() const;

  // The logger of `identifier`: the same object for every call with one identifier.
  std::shared_ptr<CoreLogger> logger(const std::string& identifier);
  // The configured appender called `name`, or null.
  std::shared_ptr<Appender> appender(const std::string& name) const;

  LoggerFactory(const LoggerFactory&) = delete;
  LoggerFactory& operator=(const LoggerFactory&) = delete;
  ~LoggerFactory() override;

 private:
  LoggerFactory();

  struct LoggerSettings {
    std::optional<CoreLogger::Level> level;
    std::optional<std::vector<std::string>> appenders;
  };
  // Level and appenders of `identifier` under the current configuration; the caller holds the mutex.
  std::pair<CoreLogger::Level, std::vector<std::shared_ptr<Appender>>> settingsFor(const std::string& identifier) const;

  mutable std::mutex mutex_;
  std::unique_ptr<const nlohmann::json> configuration_;  // null before the first configuration
  std::map<std::string, std::shared_ptr<Appender>> appenders_;
  std::map<std::string, LoggerSettings> loggerSettings_;
  std::map<std::string, std::shared_ptr<CoreLogger>> loggers_;
};

}  // namespace logging
