#pragma once

// The framework's answers to what the messaging content module asks of its host: the product features'
// navigation checks, the framework's logger, and the module's action validators built straight from the
// shared services.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentValidators.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"

namespace mosaicore {

// The navigation validators of the registered features that have an integrator with a navigation
// handler, in registration order, built anew on every read (features registered later take part from
// the next read on). Threads as the registry's `providers()` allows.
class IPMContentValidatorsAdaptor final : public ipmcontent::IPMContentValidatorsRegistrator {
 public:
  explicit IPMContentValidatorsAdaptor(std::shared_ptr<ProductFeaturesRegistrator> features)
      : features(std::move(features)) {}

  std::vector<std::shared_ptr<ipmcontent::IPMContentFeaturesValidator>> validators() const override;

  const std::shared_ptr<ProductFeaturesRegistrator> features;
};

// One feature's check of a message's navigation URL: the URL's internal navigation path when the
// feature's handler would handle it, without navigating. Threads as the handler's `validate` allows.
class IPMContentFeatureValidatorAdaptor final : public ipmcontent::IPMContentFeaturesValidator {
 public:
  explicit IPMContentFeatureValidatorAdaptor(std::shared_ptr<IPMNavigationHandling> ipmNavigationHandler)
      : ipmNavigationHandler(std::move(ipmNavigationHandler)) {}

  std::optional<std::string> validate(const std::string& url) const override;

  const std::shared_ptr<IPMNavigationHandling> ipmNavigationHandler;
};

// The content module's lines written to a framework logger at the matching level, with an empty user
// info. The message is built only when the level is enabled (an absent message is written empty), and
// whatever the log sink fails with stays here. Any thread.
class IPMContentLoggerAdaptor final : public ipmcontent::IPMLogger {
 public:
  explicit IPMContentLoggerAdaptor(std::shared_ptr<ExceptionSafeLogger> logger) : logger(std::move(logger)) {}

  void log(ipmcontent::IPMLogLevel level, std::string_view functionName, std::string_view fileName, int lineNumber,
           ipmcontent::IPMLogMessage closure) override;

  const std::shared_ptr<ExceptionSafeLogger> logger;
};

// The content module's pre-display action validator over the registered product features. The feature
// registry is a prerequisite: without it the process stops.
std::shared_ptr<ipmcontent::IPMContentPreDisplayActionValidator> makeIPMContentPreDisplayActionValidator(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services);

// `IPMContentGeneralActionValidator::parse` of the item over the registered product features. The feature
// registry is a prerequisite: without it the process stops.
std::shared_ptr<ipmcontent::IPMContentGeneralActionProtocol> parseIPMContentGeneralAction(
    const ipmcontent::IPMContentMetadataProtocol& content,
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services, ipmcontent::IPMLogger& logger);

}  // namespace mosaicore
