#include "Mosaicore/Implementation/KOAPIModelWorkers/GDPRModelWorker.h"

#include <string>
#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

namespace {

// The consent writes' own queue: serial, so that two choices made close together reach the back end in
// the order they were made.
constexpr const char* kQueueLabel = "gdpr";

}  // namespace

std::shared_ptr<GDPRModelWorker> GDPRModelWorker::create(ModelWorkerStart start,
                                                         const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  auto worker = std::shared_ptr<GDPRModelWorker>(new GDPRModelWorker(factory));
  if (start == ModelWorkerStart::oneShot) return worker;
  worker->lifecycle_.observe(std::string(koapi::KOAPIGDPRConfigChangedNotification), worker,
                             &GDPRModelWorker::gdprConfigurationDidChange);
  worker->lifecycle_.read(worker->gdprConfiguration_, "Getting GDPR configuration failed",
                          [&] { return requireReply(worker->configManager_->getGDPRConfiguration()); });
  return worker;
}

GDPRModelWorker::GDPRModelWorker(const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : configManager_(createManager(factory, &koapi::KOAPIFactory::createConfig, "configuration manager")),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel, dispatch::QoS::userInitiated)),
      lifecycle_(generations_, SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)) {}

GDPRModelWorker::~GDPRModelWorker() = default;

void GDPRModelWorker::gdprConfigurationDidChange(const foundation::Notification& notification) {
  lifecycle_.takeConfiguration(shared_from_this(), gdprConfiguration_, notification,
                               [this] { lifecycle_.logger()->info("GDPR configuration changed."); });
}

WritePromise GDPRModelWorker::setGDPRConfiguration(
    std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol> configuration) {
  return makeWritePromise(syncQueue_, AuthCanceledHandling::countsAsSuccess,
                          [manager = configManager_, configuration = std::move(configuration)] {
                            manager->setWithGdprConfig(configuration);
                          });
}

MOSAICORE_WRITE_RECORD_RUNTIME_PROPERTIES(GDPRModelWorker::GDPRConfig, KOAPI_GDPR_MEMBERS)

}  // namespace mosaicore
