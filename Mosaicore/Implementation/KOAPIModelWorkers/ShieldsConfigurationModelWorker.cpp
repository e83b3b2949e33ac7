#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"

#include <string>
#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "config";

}  // namespace

std::shared_ptr<ShieldsConfigurationModelWorker> ShieldsConfigurationModelWorker::create(
    koapi::KOAPIShieldsConfigReadRequest shields, ModelWorkerStart start,
    const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  auto worker = std::shared_ptr<ShieldsConfigurationModelWorker>(new ShieldsConfigurationModelWorker(shields, factory));
  if (start == ModelWorkerStart::oneShot) return worker;
  // Observers first: a change the back end posts while the read runs is then delivered, and the
  // generations keep the read from overwriting it with the older state.
  worker->registerObservers();
  worker->initialize();
  return worker;
}

ShieldsConfigurationModelWorker::ShieldsConfigurationModelWorker(koapi::KOAPIShieldsConfigReadRequest shields,
                                                                 const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : configManager_(createManager(factory, &koapi::KOAPIFactory::createConfig, "configuration manager")),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel)),
      shields_(shields),
      lifecycle_(generations_, SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)) {}

ShieldsConfigurationModelWorker::~ShieldsConfigurationModelWorker() = default;

void ShieldsConfigurationModelWorker::registerObservers() {
  const auto self = shared_from_this();
#define MOSAICORE_OBSERVE_SHIELD(observable, Protocol, request, reply, notification) \
  if (shields_.contains(koapi::KOAPIShieldsConfigReadRequest::request))              \
    lifecycle_.observe(std::string(koapi::notification), self, &ShieldsConfigurationModelWorker::observable##DidChange);
  MOSAICORE_SHIELD_ROWS(MOSAICORE_OBSERVE_SHIELD)
#undef MOSAICORE_OBSERVE_SHIELD
  lifecycle_.observe(std::string(koapi::KOAPIServicesStatusNotification), self,
                     &ShieldsConfigurationModelWorker::servicesStatusDidChange);
}

#define MOSAICORE_SHIELD_HANDLER(observable, Protocol, request, reply, notification)                    \
  void ShieldsConfigurationModelWorker::observable##DidChange(const foundation::Notification& posted) { \
    lifecycle_.takeConfiguration(shared_from_this(), observable##_, posted);                            \
  }
MOSAICORE_SHIELD_ROWS(MOSAICORE_SHIELD_HANDLER)
#undef MOSAICORE_SHIELD_HANDLER

void ShieldsConfigurationModelWorker::servicesStatusDidChange(const foundation::Notification& notification) {
  if (servicesStatus(notification) == std::optional<bool>(true)) reloadData();
}

void ShieldsConfigurationModelWorker::initialize() {
  lifecycle_.read(
      "Getting shields configuration failed", [this] { return getConfiguration(shields_); },
      [this](const std::shared_ptr<koapi::KOAPIShieldsConfigProtocol>& reply, std::uint64_t generation) {
#define MOSAICORE_ASSIGN_SHIELD(observable, Protocol, request, replyMember, notification) \
  observable##_.assign(reply->replyMember(), generation);
        MOSAICORE_SHIELD_ROWS(MOSAICORE_ASSIGN_SHIELD)
#undef MOSAICORE_ASSIGN_SHIELD
      },
      [this](std::uint64_t generation) {
#define MOSAICORE_CLEAR_SHIELD(observable, Protocol, request, replyMember, notification) \
  observable##_.assign(nullptr, generation);
        MOSAICORE_SHIELD_ROWS(MOSAICORE_CLEAR_SHIELD)
#undef MOSAICORE_CLEAR_SHIELD
      });
}

void ShieldsConfigurationModelWorker::reloadData() {
  dispatch::DispatchQueue::main()->async([self = shared_from_this()] { self->initialize(); });
}

std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> ShieldsConfigurationModelWorker::getConfiguration(
    koapi::KOAPIShieldsConfigReadRequest request) {
  return requireReply(configManager_->getShieldsConfigFor(request));
}

WritePromise ShieldsConfigurationModelWorker::setConfiguration(
    std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> configuration, bool ignoreAuthCanceled) {
  return makeWritePromise(syncQueue_, authCanceledHandling(ignoreAuthCanceled),
                          [manager = configManager_, configuration = std::move(configuration)] {
                            manager->setWithShieldsConfig(configuration);
                          });
}

}  // namespace mosaicore
