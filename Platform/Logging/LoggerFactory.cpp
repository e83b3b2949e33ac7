#include "Platform/Logging/LoggerFactory.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace logging {

namespace {

constexpr const char* kRootLogger = "Root";
constexpr std::size_t kDefaultMemoryCapacity = 10000;

struct Registry {
  std::mutex mutex;
  std::map<std::string, AppenderMaker> makers;
};
Registry& registry() {
  static auto* instance = new Registry();
  return *instance;
}

struct ApplicationName {
  std::mutex mutex;
  std::optional<std::string> name;
};
ApplicationName& applicationNameState() {
  static auto* instance = new ApplicationName();
  return *instance;
}

[[noreturn]] void invalid(const std::string& text) { throw LoggerFactoryErrors::invalidConfiguration(text); }

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A non-negative integer member, or none when absent.
std::optional<std::uint64_t> optionalCount(const nlohmann::json& settings, const char* key, const std::string& owner) {
  const nlohmann::json* value = member(settings, key);
  if (!value) return std::nullopt;
  if (!value->is_number_unsigned() && !(value->is_number_integer() && value->get<std::int64_t>() >= 0)) {
    invalid(owner + ": \"" + key + "\" must be a non-negative integer");
  }
  return value->get<std::uint64_t>();
}

std::shared_ptr<Appender> makeAppender(const std::string& name, const nlohmann::json& settings) {
  std::string owner = "appender " + inQuotes(name);
  if (!settings.is_object()) invalid(owner + " must be an object");
  const nlohmann::json* type = member(settings, "type");
  if (!type || !type->is_string()) invalid(owner + " needs a \"type\" text");
  std::string typeName = type->get<std::string>();
  if (typeName == "console") return std::make_shared<ConsoleAppender>(name);
  if (typeName == "memory") {
    auto capacity = optionalCount(settings, "capacity", owner).value_or(kDefaultMemoryCapacity);
    return std::make_shared<MemoryAppender>(name, static_cast<std::size_t>(capacity));
  }
  if (typeName == "file") {
    const nlohmann::json* path = member(settings, "path");
    if (!path || !path->is_string() || path->get<std::string>().empty()) invalid(owner + " needs a \"path\" text");
    if (foundation::containsNUL(path->get_ref<const std::string&>())) {
      invalid(owner + ": the \"path\" " + inQuotes(foundation::printablePath(path->get_ref<const std::string&>())) +
              " contains a NUL byte");
    }
    auto maxFileSize = optionalCount(settings, "maxFileSize", owner);
    if (maxFileSize && *maxFileSize == 0) invalid(owner + ": \"maxFileSize\" must be positive");
    auto maxFileCount = optionalCount(settings, "maxFileCount", owner).value_or(1);
    return std::make_shared<FileAppender>(name, path->get<std::string>(), maxFileSize,
                                          static_cast<std::size_t>(maxFileCount));
  }
  AppenderMaker maker;
  {
    std::lock_guard lock(registry().mutex);
    if (auto found = registry().makers.find(typeName); found != registry().makers.end()) maker = found->second;
  }
  if (!maker) invalid(owner + " has the unknown type " + inQuotes(typeName));
  auto appender = maker(name, settings);
  if (!appender)
    throw LoggerFactoryErrors::initializationFailed(owner + " of type " + inQuotes(typeName) + " could not be made");
  return appender;
}

}  // namespace

foundation::NSError LoggerFactoryErrors::nsError() const {
  return foundation::NSError(kLoggerFactoryErrorDomain, static_cast<std::int64_t>(code_),
                             foundation::AnyDictionary{{foundation::NSLocalizedDescriptionKey, text_}});
}

const std::shared_ptr<LoggerFactory>& LoggerFactory::sharedInstance() {
  // Never destroyed: loggers may still be used while the process exits.
  static const auto* factory = new std::shared_ptr<LoggerFactory>(new LoggerFactory());
  return *factory;
}

std::shared_ptr<LoggerFactory> LoggerFactory::create() { return std::shared_ptr<LoggerFactory>(new LoggerFactory()); }

std::optional<std::string> LoggerFactory::applicationName() {
  std::lock_guard lock(applicationNameState().mutex);
  return applicationNameState().name;
}

void LoggerFactory::setApplicationName(std::optional<std::string> name) {
  std::lock_guard lock(applicationNameState().mutex);
  applicationNameState().name = std::move(name);
}

void LoggerFactory::registerAppenderType(const std::string& type, AppenderMaker maker) {
  if (type == "console" || type == "file" || type == "memory") return;
  std::lock_guard lock(registry().mutex);
  registry().makers[type] = std::move(maker);
}

void LoggerFactory::configure(const foundation::URL& fileURL) {
  if (!fileURL.isFileURL()) {
    throw LoggerFactoryErrors::initializationFailed("the logging configuration " + inQuotes(fileURL.absoluteString()) +
                                                    " is not a file URL");
  }
  std::string path = fileURL.path();
  if (foundation::containsNUL(path)) {
    throw LoggerFactoryErrors::initializationFailed("the logging configuration path " +
                                                    inQuotes(foundation::printablePath(path)) + " contains a NUL byte");
  }
  errno = 0;
  auto bytes = foundation::FileManager::defaultManager()->contents(path);
  if (!bytes) {
    int code = errno != 0 ? errno : EIO;
    throw LoggerFactoryErrors::initializationFailed("cannot read the logging configuration " + inQuotes(path) + ": " +
                                                    foundation::systemErrorDescription(code));
  }
  nlohmann::json document;
  try {
    document = foundation::parseJSON(foundation::charactersOf(*bytes));
  } catch (const foundation::Error& error) {
    invalid("the logging configuration " + inQuotes(path) + " is not JSON: " + error.description());
  }
  configureJSON(document);
}

void LoggerFactory::configure(const foundation::AnyDictionary& dictionary) {
  nlohmann::json document;
  try {
    document = foundation::toJSON(dictionary);
  } catch (const foundation::Error& error) {
    invalid("the logging configuration cannot be written as JSON: " + error.description());
  }
  configureJSON(document);
}

void LoggerFactory::configureJSON(const nlohmann::json& configuration) {
  if (!configuration.is_object()) invalid("the logging configuration must be an object");

  // Everything is checked and made before anything is replaced: a rejected configuration leaves the one
  // in effect untouched.
  std::map<std::string, std::shared_ptr<Appender>> appenders;
  if (const nlohmann::json* section = member(configuration, "appenders")) {
    if (!section->is_object()) invalid("\"appenders\" must be an object");
    for (const auto& [name, settings] : section->items()) appenders[name] = makeAppender(name, settings);
  }

  std::map<std::string, LoggerSettings> loggerSettings;
  if (const nlohmann::json* section = member(configuration, "loggers")) {
    if (!section->is_object()) invalid("\"loggers\" must be an object");
    for (const auto& [identifier, settings] : section->items()) {
      std::string owner = "logger " + inQuotes(identifier);
      if (!settings.is_object()) invalid(owner + " must be an object");
      LoggerSettings entry;
      if (const nlohmann::json* severity = member(settings, "severity")) {
        if (!severity->is_string()) invalid(owner + ": \"severity\" must be a text");
        entry.level = levelNamed(severity->get<std::string>());
        if (!entry.level) invalid(owner + " has the unknown severity " + inQuotes(severity->get<std::string>()));
      }
      if (const nlohmann::json* names = member(settings, "appenders")) {
        if (!names->is_array()) invalid(owner + ": \"appenders\" must be a list of appender names");
        entry.appenders.emplace();
        for (const auto& name : *names) {
          if (!name.is_string()) invalid(owner + ": \"appenders\" must be a list of appender names");
          if (!appenders.count(name.get<std::string>())) {
            invalid(owner + " names the undefined appender " + inQuotes(name.get<std::string>()));
          }
          entry.appenders->push_back(name.get<std::string>());
        }
      }
      loggerSettings[identifier] = std::move(entry);
    }
  }

  // The loggers are updated under the lock too: two configurations at once must leave every logger on
  // the one that `configuration()` reports. (A logger's own lock is taken inside this one, never the
  // other way round, and no appender runs under either.)
  std::lock_guard lock(mutex_);
  configuration_ = std::make_unique<const nlohmann::json>(configuration);
  appenders_ = std::move(appenders);
  loggerSettings_ = std::move(loggerSettings);
  for (const auto& [identifier, logger] : loggers_) {
    auto [level, targets] = settingsFor(identifier);
    logger->reconfigure(level, std::move(targets));
  }
}

std::pair<CoreLogger::Level, std::vector<std::shared_ptr<Appender>>> LoggerFactory::settingsFor(
    const std::string& identifier) const {
  LoggerSettings root;
  if (auto found = loggerSettings_.find(kRootLogger); found != loggerSettings_.end()) root = found->second;
  LoggerSettings own;
  if (auto found = loggerSettings_.find(identifier); found != loggerSettings_.end()) own = found->second;
  CoreLogger::Level level = own.level.value_or(root.level.value_or(CoreLogger::Level::info));
  std::vector<std::string> names = own.appenders.value_or(root.appenders.value_or(std::vector<std::string>{}));
  std::vector<std::shared_ptr<Appender>> targets;
  for (const auto& name : names) {
    if (auto found = appenders_.find(name); found != appenders_.end()) targets.push_back(found->second);
  }
  return {level, std::move(targets)};
}

LoggerFactory::LoggerFactory() = default;
LoggerFactory::~LoggerFactory() = default;

bool LoggerFactory::isConfigured() const {
  std::lock_guard lock(mutex_);
  return configuration_ != nullptr;
}

std::optional<nlohmann::json> LoggerFactory::configuration() const {
  std::lock_guard lock(mutex_);
  if (!configuration_) return std::nullopt;
  return *configuration_;
}

std::shared_ptr<CoreLogger> LoggerFactory::logger(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  if (auto found = loggers_.find(identifier); found != loggers_.end()) return found->second;
  auto [level, targets] = settingsFor(identifier);
  auto logger = std::shared_ptr<CoreLogger>(new CoreLogger(identifier, level, std::move(targets)));
  loggers_.emplace(identifier, logger);
  return logger;
}

std::shared_ptr<Appender> LoggerFactory::appender(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = appenders_.find(name);
  return found == appenders_.end() ? nullptr : found->second;
}

}  // namespace logging
