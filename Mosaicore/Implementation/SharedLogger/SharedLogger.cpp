#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

#include <mutex>

#include "Mosaicore/Implementation/SharedLogger/Detail/LoggingSetUp.h"
#include "Platform/Logging/LoggerFactory.h"

namespace mosaicore {

namespace {

struct SharedState {
  std::once_flag setUpOnce;
  std::mutex customConfigMutex;
  std::optional<foundation::URL> customConfigURL;
};
SharedState& sharedState() {
  static auto* state = new SharedState();
  return *state;
}

// Forces the shared instance: the first caller configures logging, concurrent callers wait for it.
void ensureSetUp() {
  std::call_once(sharedState().setUpOnce, [] {
    const auto& factory = logging::LoggerFactory::sharedInstance();
    detail::configureLogging(*factory, SharedLogger::customConfigURL());
    // From now on the platform's diagnostics are lines of the log.
    detail::connectPlatformDiagnostics(factory);
  });
}

}  // namespace

std::shared_ptr<ExceptionSafeLogger> SharedLogger::createLogger(const Identifiers& withIdentifier) {
  ensureSetUp();
  auto internal = logging::LoggerFactory::sharedInstance()->logger(withIdentifier.rawValue);
  return std::shared_ptr<ExceptionSafeLogger>(new ExceptionSafeLogger(std::move(internal)));
}

std::optional<foundation::URL> SharedLogger::customConfigURL() {
  std::lock_guard lock(sharedState().customConfigMutex);
  return sharedState().customConfigURL;
}

void SharedLogger::setCustomConfigURL(std::optional<foundation::URL> url) {
  std::lock_guard lock(sharedState().customConfigMutex);
  sharedState().customConfigURL = std::move(url);
}

}  // namespace mosaicore
