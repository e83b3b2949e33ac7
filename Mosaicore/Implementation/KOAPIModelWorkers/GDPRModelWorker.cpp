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

std::shared_ptr<GDPRModelWorker> GDPRModelWorker::create(ModelWorkerStart start) {
  auto worker = std::shared_ptr<GDPRModelWorker>(new GDPRModelWorker());
  if (start == ModelWorkerStart::oneShot) return worker;
  // The observer first: a change posted while the read runs is delivered, and the generations keep the
  // read's older answer from replacing it.
  worker->observer_ = observeWeakly(std::string(koapi::KOAPIGDPRConfigChangedNotification), nullptr, worker,
                                    &GDPRModelWorker::gdprConfigurationDidChange);
  worker->initialize();
  return worker;
}

GDPRModelWorker::GDPRModelWorker()
    : configManager_(createManager(&koapi::KOAPIFactory::createConfig, "configuration manager")),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel, dispatch::QoS::userInitiated)) {}

GDPRModelWorker::~GDPRModelWorker() {
  // The observer goes first, so that no notification reaches a worker being taken apart.
  observer_.reset();
}

void GDPRModelWorker::initialize() {
  const std::uint64_t generation = generations_.next();
  try {
    gdprConfiguration_.assign(requireReply(configManager_->getGDPRConfiguration()), generation);
  } catch (...) {
    foundation::NSError error = currentExceptionAsNSError();
    gdprConfiguration_.assign(nullptr, generation);
    logger_->error("Getting GDPR configuration failed: " + error.description());
  }
}

void GDPRModelWorker::gdprConfigurationDidChange(const foundation::Notification& notification) {
  auto configuration = configurationFrom<koapi::KOAPIGDPRConfigurationProtocol>(notification);
  if (!configuration) return;
  dispatch::DispatchQueue::main()->async([self = shared_from_this(), configuration = std::move(configuration),
                                          generation = generations_.next()]() mutable {
    self->gdprConfiguration_.assign(std::move(configuration), generation);
    self->logger_->info("GDPR configuration changed.");
  });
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
