#include "Mosaicore/Implementation/KOAPIModelWorkers/VirusScansConfigurationModelWorker.h"

#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "config";

}  // namespace

std::shared_ptr<VirusScansConfigurationModelWorker> VirusScansConfigurationModelWorker::create(
    ModelWorkerStart start, const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  auto worker = std::shared_ptr<VirusScansConfigurationModelWorker>(new VirusScansConfigurationModelWorker(factory));
  if (start == ModelWorkerStart::oneShot) return worker;
  worker->lifecycle_.observe(std::string(koapi::KOAPIVirusScansConfigChangedNotification), worker,
                             &VirusScansConfigurationModelWorker::configurationDidChange);
  worker->lifecycle_.read(worker->configuration_, "Getting scans configuration failed",
                          [&] { return worker->getConfiguration(); });
  return worker;
}

VirusScansConfigurationModelWorker::VirusScansConfigurationModelWorker(
    const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : configManager_(createManager(factory, &koapi::KOAPIFactory::createConfig, "configuration manager")),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel)),
      lifecycle_(generations_, SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)) {}

VirusScansConfigurationModelWorker::~VirusScansConfigurationModelWorker() = default;

void VirusScansConfigurationModelWorker::configurationDidChange(const foundation::Notification& notification) {
  lifecycle_.takeConfiguration(shared_from_this(), configuration_, notification);
}

std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> VirusScansConfigurationModelWorker::getConfiguration() {
  return requireReply(configManager_->getVirusScansConfig());
}

WritePromise VirusScansConfigurationModelWorker::setConfiguration(
    std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> configuration, bool ignoreAuthCanceled, Scope scope) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = configManager_, configuration = std::move(configuration), scope] {
                            manager->setWithVirusScansConfig(configuration, scope);
                          });
}

WritePromise VirusScansConfigurationModelWorker::add(std::vector<std::string> exceptions, Scope scope,
                                                     bool ignoreAuthCanceled) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = configManager_, exceptions = std::move(exceptions), scope] {
                            manager->addWithVirusScanExceptions(exceptions, scope);
                          });
}

WritePromise VirusScansConfigurationModelWorker::remove(std::vector<std::string> exceptions, Scope scope,
                                                        bool ignoreAuthCanceled) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = configManager_, exceptions = std::move(exceptions), scope] {
                            manager->removeWithVirusScanExceptions(exceptions, scope);
                          });
}

MOSAICORE_WRITE_RECORD_RUNTIME_PROPERTIES(VirusScansConfigurationModelWorker::Config, KOAPI_VIRUS_SCANS_MEMBERS)

}  // namespace mosaicore
