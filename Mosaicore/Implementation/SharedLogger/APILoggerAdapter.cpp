#include "Mosaicore/Implementation/SharedLogger/APILoggerAdapter.h"

#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

APILoggerAdapter::APILoggerAdapter(std::shared_ptr<ExceptionSafeLogger> withLogger) : logger(std::move(withLogger)) {
  if (!logger) foundation::fatalError("APILoggerAdapter needs a logger");
}

ExceptionSafeLogger::Level APILoggerAdapter::levelFor(koapi::KOAPILogSeverity severity) {
  using Level = ExceptionSafeLogger::Level;
  switch (static_cast<std::int64_t>(severity)) {
    case 100000:
      return Level::debug;
    case 200000:
      return Level::info;
    case 300000:
      return Level::warning;
    case 400000:
      return Level::alert;
    case 500000:
      return Level::emergency;
    default:
      return Level::info;
  }
}

void APILoggerAdapter::log(const std::string& message, koapi::KOAPILogSeverity severity) {
  logger->log(message, levelFor(severity), "log(_:severity:)", __FILE__, __LINE__);
}

}  // namespace mosaicore
