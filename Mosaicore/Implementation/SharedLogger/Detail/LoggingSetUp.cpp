#include "Mosaicore/Implementation/SharedLogger/Detail/LoggingSetUp.h"

#include <sstream>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/BrandDefinitions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/FileManager.h"

namespace mosaicore::detail {

std::optional<foundation::URL> chooseLoggingConfiguration(const std::optional<foundation::URL>& customConfigURL,
                                                          std::ostream& out) {
  std::optional<foundation::URL> chosen = customConfigURL;
  if (!chosen) {
    if (auto bundle = foundation::Bundle::main()) {
      if (auto path = bundle->pathForResource(std::string(BrandDefinitions::logConfigFileName), "conf")) {
        chosen = foundation::URL::fileURLWithPath(*path);
      }
    }
  }
  const auto& fileManager = foundation::FileManager::defaultManager();
  auto folders = fileManager->urls(foundation::SearchPathDirectory::applicationSupportDirectory,
                                   foundation::SearchPathDomainMask::localDomainMask);
  if (!folders.empty()) {
    foundation::URL override = folders.front().appendingPathComponent(BrandDefinitions::logConfigOverwritePath);
    if (fileManager->fileExists(override.path())) {
      out << "Using user supplied configuration file " << override.path() << std::endl;
      chosen = override;
    }
  }
  return chosen;
}

foundation::AnyDictionary builtInLoggingConfiguration() {
  using foundation::AnyDictionary;
  return AnyDictionary{
      {"appenders", AnyDictionary{{"ConsoleAppender", AnyDictionary{{"type", std::string("console")}}}}},
      {"loggers", AnyDictionary{{"Root", AnyDictionary{{"severity", std::string("info")},
                                                       {"appenders", std::vector<std::string>{"ConsoleAppender"}}}}}},
  };
}

void configureLogging(logging::LoggerFactory& factory, const std::optional<foundation::URL>& customConfigURL) {
  std::ostringstream announcement;
  std::optional<foundation::URL> chosen = chooseLoggingConfiguration(customConfigURL, announcement);
  logging::LoggerFactory::setApplicationName(std::string(BrandDefinitions::ProductNameNonLocalized));
  std::optional<std::string> failure;
  try {
    if (chosen) {
      factory.configure(*chosen);
    } else {
      factory.configure(builtInLoggingConfiguration());
    }
  } catch (const logging::LoggerFactoryErrors& error) {
    if (error.code() == logging::LoggerFactoryErrors::Code::invalidConfiguration) {
      failure = "Invalid loggers config: " + error.text();
    } else {
      failure = "Failed to initialize logging: " + error.text();
    }
  } catch (...) {
    failure = "Failed to initialize logging";
  }
  // A rejected configuration leaves the factory as it was; unconfigured, it would drop every line of the
  // process. The built-in configuration takes its place, and then hears why.
  if (!factory.isConfigured()) {
    try {
      factory.configure(builtInLoggingConfiguration());
    } catch (...) {
      // Nothing left to fall back on.
    }
  }
  auto logger = factory.logger(kLoggingSetUpLoggerIdentifier);
  std::string announced = announcement.str();
  while (!announced.empty() && announced.back() == '\n') announced.pop_back();
  if (!announced.empty()) logger->info(announced, "configureLogging", __FILE__, __LINE__);
  if (failure) logger->error(*failure, "configureLogging", __FILE__, __LINE__);
}

void connectPlatformDiagnostics(const std::shared_ptr<logging::LoggerFactory>& factory) {
  std::weak_ptr<logging::LoggerFactory> weakFactory = factory;
  foundation::setDiagnosticHandler(
      [weakFactory](foundation::DiagnosticLevel level, const std::string& subsystem, const std::string& message) {
        auto factory = weakFactory.lock();
        if (!factory) return;
        auto logger = factory->logger(kLoggingSetUpLoggerIdentifier);
        if (level == foundation::DiagnosticLevel::info) {
          logger->info(message, subsystem, __FILE__, __LINE__);
        } else {
          logger->warning(message, subsystem, __FILE__, __LINE__);
        }
      });
}

}  // namespace mosaicore::detail
