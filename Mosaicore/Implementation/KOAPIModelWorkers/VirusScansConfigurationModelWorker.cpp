#include "Mosaicore/Implementation/KOAPIModelWorkers/VirusScansConfigurationModelWorker.h"

#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "config";

}  // namespace

std::shared_ptr<VirusScansConfigurationModelWorker> VirusScansConfigurationModelWorker::create(
    ModelWorkerStart start) {
  auto worker = std::shared_ptr<VirusScansConfigurationModelWorker>(new VirusScansConfigurationModelWorker());
  if (start == ModelWorkerStart::oneShot) return worker;
  // The observer first: a change posted while the read runs is delivered, and the generations keep the
  // read's older answer from replacing it.
  std::weak_ptr<VirusScansConfigurationModelWorker> weak = worker;
  worker->observers_.push_back(std::make_unique<toolkit::NotificationCenterObserving>(
      std::string(koapi::KOAPIVirusScansConfigChangedNotification), foundation::OperationQueue::main(),
      [weak](const foundation::Notification& notification) {
        auto configuration = configurationFrom<koapi::KOAPIVirusScansConfigurationProtocol>(notification);
        if (!configuration) return;
        if (auto self = weak.lock())
          self->configuration_.assign(std::move(configuration), self->generations_.next());
      }));
  worker->initialize();
  return worker;
}

VirusScansConfigurationModelWorker::VirusScansConfigurationModelWorker()
    : configManager_(createManager(&koapi::KOAPIFactory::createConfig, "configuration manager")),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel)) {}

VirusScansConfigurationModelWorker::~VirusScansConfigurationModelWorker() {
  // The observers go first, so that no notification reaches a worker being taken apart.
  observers_.clear();
}

void VirusScansConfigurationModelWorker::initialize() {
  const std::uint64_t generation = generations_.next();
  try {
    configuration_.assign(getConfiguration(), generation);
  } catch (...) {
    foundation::NSError error = currentExceptionAsNSError();
    configuration_.assign(nullptr, generation);
    logger_->error("Getting scans configuration failed: " + error.description());
  }
}

std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol>
VirusScansConfigurationModelWorker::getConfiguration() {
  return requireReply(configManager_->getVirusScansConfig());
}

WritePromise VirusScansConfigurationModelWorker::setConfiguration(
    std::shared_ptr<koapi::KOAPIVirusScansConfigurationProtocol> configuration, bool ignoreAuthCanceled,
    Scope scope) {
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

MOSAICORE_WRITE_RECORD_RUNTIME_PROPERTIES(VirusScansConfigurationModelWorker::Config,
                                          KOAPI_VIRUS_SCANS_MEMBERS)

}  // namespace mosaicore
