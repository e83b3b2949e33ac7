#include "Platform/KOAPI/KOAPIFactory.h"

#include <map>
#include <mutex>
#include <utility>

#include "Platform/KOAPI/KOAPIErrors.h"

namespace koapi {

namespace {

// Process-wide settings of the back end; every access goes through `mutex`.
struct Settings {
  std::mutex mutex;
  std::shared_ptr<KOAPIFactory> sharedInstance;
  std::shared_ptr<KOAPILoggerProtocol> logger;
  std::map<int, std::string> locations;
};

Settings& settings() {
  static Settings* instance = new Settings();  // never destroyed: usable from threads still running at exit
  return *instance;
}

const std::map<int, std::string>& defaultLocations() {
  static const std::map<int, std::string> defaults{
      {KOAPIFactory::kBackEndLocation, KOAPIFactory::kDefaultBackEndLocation}};
  return defaults;
}

[[noreturn]] void throwUnknownLocation(int location) {
  throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "Unknown back-end location " + std::to_string(location));
}

}  // namespace

std::shared_ptr<KOAPIFactory> KOAPIFactory::sharedInstance() {
  std::lock_guard lock(settings().mutex);
  return settings().sharedInstance;
}

void KOAPIFactory::setSharedInstance(std::shared_ptr<KOAPIFactory> factory) {
  std::shared_ptr<KOAPIFactory> previous;
  {
    std::lock_guard lock(settings().mutex);
    previous = std::exchange(settings().sharedInstance, std::move(factory));
  }
  // `previous` may be the last reference: it is released here, outside the lock.
}

std::string KOAPIFactory::locationFor(int location) {
  if (!defaultLocations().contains(location)) throwUnknownLocation(location);
  std::lock_guard lock(settings().mutex);
  auto found = settings().locations.find(location);
  return found != settings().locations.end() ? found->second : defaultLocations().at(location);
}

void KOAPIFactory::setLocation(int location, const std::string& path) {
  if (!defaultLocations().contains(location)) throwUnknownLocation(location);
  if (path.empty()) throw makeKOAPIError(KOAPIErrorCodes::invalidArgument, "A back-end location needs a path");
  std::lock_guard lock(settings().mutex);
  settings().locations[location] = path;
}

void KOAPIFactory::resetLocations() {
  std::lock_guard lock(settings().mutex);
  settings().locations.clear();
}

void KOAPIFactory::setLogger(std::shared_ptr<KOAPILoggerProtocol> logger) {
  std::shared_ptr<KOAPILoggerProtocol> previous;
  {
    std::lock_guard lock(settings().mutex);
    previous = std::exchange(settings().logger, std::move(logger));
  }
}

std::shared_ptr<KOAPILoggerProtocol> KOAPIFactory::logger() {
  std::lock_guard lock(settings().mutex);
  return settings().logger;
}

void KOAPIFactory::log(const std::string& message, KOAPILogSeverity severity) {
  if (auto sink = logger()) sink->log(message, severity);
}

}  // namespace koapi
