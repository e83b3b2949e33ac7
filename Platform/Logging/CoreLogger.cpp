#include "Platform/Logging/CoreLogger.h"

#include "Platform/Logging/Appender.h"
#include "Platform/Logging/LoggerFactory.h"

namespace logging {

namespace {

constexpr std::array<const char*, 9> kLevelNames = {"verbose", "debug",  "info",  "notice",   "warning",
                                                    "error",   "severe", "alert", "emergency"};

}  // namespace

std::string levelName(CoreLogger::Level level) {
  auto index = static_cast<std::size_t>(level);
  return index < kLevelNames.size() ? kLevelNames[index] : std::to_string(static_cast<int>(level));
}

std::optional<CoreLogger::Level> levelNamed(std::string_view name) {
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (name == kLevelNames[i]) return static_cast<CoreLogger::Level>(i);
  }
  return std::nullopt;
}

CoreLogger::CoreLogger(std::string identifier, Level level, std::vector<std::shared_ptr<Appender>> appenders)
    : identifier_(std::move(identifier)), outputLevel_(static_cast<int>(level)), appenders_(std::move(appenders)) {}

void CoreLogger::reconfigure(Level level, std::vector<std::shared_ptr<Appender>> appenders) {
  setOutputLevel(level);
  std::lock_guard lock(mutex_);
  appenders_ = std::move(appenders);
}

std::vector<std::shared_ptr<Appender>> CoreLogger::appenders() const {
  std::lock_guard lock(mutex_);
  return appenders_;
}

void CoreLogger::logln(Level level, std::string_view functionName, std::string_view fileName, int lineNumber,
                       const foundation::AnyDictionary& userInfo, const MessageClosure& closure) {
  if (!isEnabled(level) || !closure) return;
  std::vector<std::shared_ptr<Appender>> targets = appenders();
  if (targets.empty()) return;
  std::optional<std::string> message = closure();
  if (!message) return;
  LogRecord record;
  record.time = foundation::Date::now();
  record.applicationName = LoggerFactory::applicationName();
  record.identifier = identifier_;
  record.level = level;
  record.functionName = std::string(functionName);
  record.fileName = std::string(fileName);
  record.lineNumber = lineNumber;
  record.userInfo = userInfo;
  record.message = std::move(*message);
  for (const auto& appender : targets) appender->append(record);
}

}  // namespace logging
