#include "Mosaicore/Implementation/SharedLogger/Detail/LoggingSetUp.h"

#include <string>
#include <vector>

#include "Mosaicore/Implementation/BrandDefinitions.h"
#include "Platform/Foundation/Bundle.h"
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

void configureLogging(logging::LoggerFactory& factory, const std::optional<foundation::URL>& customConfigURL,
                      std::ostream& out) {
  std::optional<foundation::URL> chosen = chooseLoggingConfiguration(customConfigURL, out);
  logging::LoggerFactory::setApplicationName(std::string(BrandDefinitions::ProductNameNonLocalized));
  try {
    if (chosen) {
      factory.configure(*chosen);
    } else {
      factory.configure(builtInLoggingConfiguration());
    }
  } catch (const logging::LoggerFactoryErrors& error) {
    if (error.code() == logging::LoggerFactoryErrors::Code::invalidConfiguration) {
      out << "Invalid loggers config: " << error.text() << std::endl;
    } else {
      out << "Failed to initialize logging: " << error.text() << std::endl;
    }
  } catch (...) {
    out << "Failed to initialize logging" << std::endl;
  }
  // A rejected configuration leaves the factory as it was; unconfigured, it would drop every line of the
  // process. The built-in configuration takes its place, after the line that reports the rejection.
  if (!factory.isConfigured()) {
    try {
      factory.configure(builtInLoggingConfiguration());
    } catch (...) {
      // Nothing left to fall back on.
    }
  }
}

}  // namespace mosaicore::detail
