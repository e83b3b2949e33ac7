#pragma once

#include <memory>
#include <string>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/KOAPI/KOAPILoggerProtocol.h"

namespace mosaicore {

// The back end's log sink: the host installs one (`KOAPIFactory::setLogger`) so that the back end's own
// lines land in the framework's logs, at the level matching their severity. Usable from any thread.
class APILoggerAdapter : public koapi::KOAPILoggerProtocol {
 public:
  // `withLogger` is not null.
  explicit APILoggerAdapter(std::shared_ptr<ExceptionSafeLogger> withLogger);

  void log(const std::string& message, koapi::KOAPILogSeverity severity) override;

  // The level of a severity: debug, info, warning, then the two levels above severe (7 and 8); a
  // severity the back end does not define is logged at info.
  static ExceptionSafeLogger::Level levelFor(koapi::KOAPILogSeverity severity);

  const std::shared_ptr<ExceptionSafeLogger> logger;
};

}  // namespace mosaicore
