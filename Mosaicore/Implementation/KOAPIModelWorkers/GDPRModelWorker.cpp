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

std::shared_ptr<GDPRModelWorker> GDPRModelWorker::create(bool oneshot) {
  auto worker = std::shared_ptr<GDPRModelWorker>(new GDPRModelWorker());
  if (oneshot) return worker;
  // The observer first: a change posted while the read runs is delivered, and the generations keep the
  // read's older answer from replacing it.
  std::weak_ptr<GDPRModelWorker> weak = worker;
  worker->observer_ = std::make_unique<toolkit::NotificationCenterObserving>(
      std::string(koapi::KOAPIGDPRConfigChangedNotification), nullptr,
      [weak](const foundation::Notification& notification) {
        if (auto self = weak.lock()) self->gdprConfigurationDidChange(notification);
      });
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
  dispatch::DispatchQueue::main()->async(
      [self = shared_from_this(), configuration = std::move(configuration), generation = generations_.next()]() mutable {
        self->gdprConfiguration_.assign(std::move(configuration), generation);
        self->logger_->info("GDPR configuration changed.");
      });
}

WritePromise GDPRModelWorker::setGDPRConfiguration(std::shared_ptr<koapi::KOAPIGDPRConfigurationProtocol> configuration) {
  return makeWritePromise(syncQueue_, true, [manager = configManager_, configuration = std::move(configuration)] {
    manager->setWithGdprConfig(configuration);
  });
}

std::span<const koapi::RuntimeProperty<GDPRModelWorker::GDPRConfig>> GDPRModelWorker::GDPRConfig::runtimeProperties() {
  using Self = GDPRModelWorker::GDPRConfig;
#define MOSAICORE_GDPR_PROPERTY(Type, name, Name) koapi::runtimeProperty<Self, Type, &Self::name, &Self::set##Name>(#name),
  static const koapi::RuntimeProperty<Self> properties[] = {KOAPI_GDPR_MEMBERS(MOSAICORE_GDPR_PROPERTY)};
#undef MOSAICORE_GDPR_PROPERTY
  return properties;
}

}  // namespace mosaicore
