#include "Mosaicore/Implementation/IPM/IPMContentAdaptors.h"

#include <utility>

#include "Mosaicore/Implementation/Extensions/StringExtensions.h"
#include "Platform/Foundation/FatalError.h"
#include "ToolKit/ExceptionGuard.h"

namespace mosaicore {

namespace {

logging::CoreLogger::Level coreLevel(ipmcontent::IPMLogLevel level) {
  switch (level) {
    case ipmcontent::IPMLogLevel::warning:
      return logging::CoreLogger::Level::warning;
    case ipmcontent::IPMLogLevel::info:
      return logging::CoreLogger::Level::info;
    case ipmcontent::IPMLogLevel::debug:
      return logging::CoreLogger::Level::debug;
  }
  return logging::CoreLogger::Level::debug;
}

std::shared_ptr<IPMContentValidatorsAdaptor> requiredFeatures(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  auto registry = mosaicore::features(services);
  if (!registry) foundation::fatalError("IPM content validation needs the product-feature registry");
  return std::make_shared<IPMContentValidatorsAdaptor>(std::move(registry));
}

}  // namespace

std::vector<std::shared_ptr<ipmcontent::IPMContentFeaturesValidator>> IPMContentValidatorsAdaptor::validators() const {
  std::vector<std::shared_ptr<ipmcontent::IPMContentFeaturesValidator>> result;
  for (const auto& feature : features->providers()) {
    const auto integrator = feature->ipmIntegrator();
    if (!integrator) continue;
    auto handler = integrator->navigationHandler();
    if (!handler) continue;
    result.push_back(std::make_shared<IPMContentFeatureValidatorAdaptor>(std::move(handler)));
  }
  return result;
}

std::optional<std::string> IPMContentFeatureValidatorAdaptor::validate(const std::string& url) const {
  auto path = ipmNavigationURLToInternalNavigationPath(url);
  if (!path || !ipmNavigationHandler->validate(*path)) return std::nullopt;
  return path;
}

void IPMContentLoggerAdaptor::log(ipmcontent::IPMLogLevel level, std::string_view functionName,
                                  std::string_view fileName, int lineNumber, ipmcontent::IPMLogMessage closure) {
  // A line below the output level costs neither its text nor copies of its call site.
  if (!logger->internalLogger()->isEnabled(coreLevel(level))) return;
  const std::string function(functionName);
  const std::string file(fileName);
  const ExceptionSafeLogger::MessageClosure message = [&closure]() -> std::optional<std::string> {
    return (closure ? closure() : std::nullopt).value_or(std::string());
  };
  toolkit::tryBlockCatchingExceptions(
      [&] {
        switch (level) {
          case ipmcontent::IPMLogLevel::warning:
            logger->warning(function.c_str(), file.c_str(), lineNumber, {}, message);
            break;
          case ipmcontent::IPMLogLevel::info:
            logger->info(function.c_str(), file.c_str(), lineNumber, {}, message);
            break;
          case ipmcontent::IPMLogLevel::debug:
            logger->debug(function.c_str(), file.c_str(), lineNumber, {}, message);
            break;
        }
      },
      [](const foundation::Error&) {});
}

std::shared_ptr<ipmcontent::IPMContentPreDisplayActionValidator> makeIPMContentPreDisplayActionValidator(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return std::make_shared<ipmcontent::IPMContentPreDisplayActionValidator>(requiredFeatures(services));
}

std::shared_ptr<ipmcontent::IPMContentGeneralActionProtocol> parseIPMContentGeneralAction(
    const ipmcontent::IPMContentMetadataProtocol& content,
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services, ipmcontent::IPMLogger& logger) {
  return ipmcontent::IPMContentGeneralActionValidator::parse(content, *requiredFeatures(services), logger);
}

}  // namespace mosaicore
