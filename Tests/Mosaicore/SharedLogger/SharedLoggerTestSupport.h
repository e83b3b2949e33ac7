#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Logging/LoggerFactory.h"

namespace sharedloggertest {

// A configuration whose root logger writes everything to the memory appender "Memory".
inline std::string memoryConfigurationText(const std::string& severity = "verbose") {
  return R"({"appenders": {"Memory": {"type": "memory"}}, "loggers": {"Root": {"severity": ")" + severity +
         R"(", "appenders": ["Memory"]}}})";
}

// Runs the one-time set-up (whatever it picks), then points the shared factory at a memory appender so
// that a test can read what its loggers wrote.
inline std::shared_ptr<logging::MemoryAppender> captureSharedLogging(const std::string& severity = "verbose") {
  (void)mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Mosaicore);
  const auto& factory = logging::LoggerFactory::sharedInstance();
  factory->configureJSON(nlohmann::json::parse(memoryConfigurationText(severity)));
  return std::dynamic_pointer_cast<logging::MemoryAppender>(factory->appender("Memory"));
}

}  // namespace sharedloggertest
