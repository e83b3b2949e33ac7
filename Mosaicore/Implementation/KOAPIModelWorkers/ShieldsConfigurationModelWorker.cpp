#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"

#include <string>
#include <utility>

#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Foundation/OperationQueue.h"

namespace mosaicore {

namespace {

constexpr const char* kQueueLabel = "config";

}  // namespace

std::shared_ptr<ShieldsConfigurationModelWorker> ShieldsConfigurationModelWorker::create(
    koapi::KOAPIShieldsConfigReadRequest shields, ModelWorkerStart start) {
  auto worker = std::shared_ptr<ShieldsConfigurationModelWorker>(new ShieldsConfigurationModelWorker(shields));
  if (start == ModelWorkerStart::oneShot) return worker;
  // Observers first: a change the back end posts while the read runs is then delivered, and the
  // generations keep the read from overwriting it with the older state.
  worker->registerObservers();
  worker->initialize();
  return worker;
}

ShieldsConfigurationModelWorker::ShieldsConfigurationModelWorker(koapi::KOAPIShieldsConfigReadRequest shields)
    : configManager_(createManager(&koapi::KOAPIFactory::createConfig, "configuration manager")),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)),
      syncQueue_(dispatch::DispatchQueue::create(kQueueLabel)),
      shields_(shields) {}

ShieldsConfigurationModelWorker::~ShieldsConfigurationModelWorker() {
  // The observers go first, so that no notification reaches a worker being taken apart.
  observers_.clear();
}

void ShieldsConfigurationModelWorker::registerObservers() {
  std::weak_ptr<ShieldsConfigurationModelWorker> weak = weak_from_this();
  const auto& mainQueue = foundation::OperationQueue::main();
#define MOSAICORE_OBSERVE_SHIELD(observable, Protocol, request, reply, notification)                      \
  if (shields_.contains(koapi::KOAPIShieldsConfigReadRequest::request)) {                                \
    observers_.push_back(std::make_unique<toolkit::NotificationCenterObserving>(                         \
        std::string(koapi::notification), mainQueue, [weak](const foundation::Notification& posted) {    \
          auto self = weak.lock();                                                                       \
          if (!self) return;                                                                             \
          if (auto configuration = configurationFrom<koapi::Protocol>(posted))                           \
            self->observable##_.assign(std::move(configuration), self->generations_.next());             \
        }));                                                                                             \
  }
  MOSAICORE_SHIELD_ROWS(MOSAICORE_OBSERVE_SHIELD)
#undef MOSAICORE_OBSERVE_SHIELD
  observers_.push_back(std::make_unique<toolkit::NotificationCenterObserving>(
      std::string(koapi::KOAPIServicesStatusNotification), mainQueue, [weak](const foundation::Notification& posted) {
        if (servicesStatus(posted) != std::optional<bool>(true)) return;
        if (auto self = weak.lock()) self->initialize();
      }));
}

void ShieldsConfigurationModelWorker::initialize() {
  const std::uint64_t generation = generations_.next();
  std::shared_ptr<koapi::KOAPIShieldsConfigProtocol> reply;
  try {
    reply = getConfiguration(shields_);
  } catch (...) {
    foundation::NSError error = currentExceptionAsNSError();
#define MOSAICORE_CLEAR_SHIELD(observable, Protocol, request, replyMember, notification) \
  observable##_.assign(nullptr, generation);
    MOSAICORE_SHIELD_ROWS(MOSAICORE_CLEAR_SHIELD)
#undef MOSAICORE_CLEAR_SHIELD
    logger_->error("Getting shields configuration failed: " + error.description());
    return;
  }
#define MOSAICORE_ASSIGN_SHIELD(observable, Protocol, request, replyMember, notification) \
  observable##_.assign(reply->replyMember(), generation);
  MOSAICORE_SHIELD_ROWS(MOSAICORE_ASSIGN_SHIELD)
#undef MOSAICORE_ASSIGN_SHIELD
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
