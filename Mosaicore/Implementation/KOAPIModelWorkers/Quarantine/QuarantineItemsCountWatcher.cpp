#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/QuarantineItemsCountWatcher.h"

#include <string>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace mosaicore {

std::shared_ptr<QuarantineItemsCountWatcher> QuarantineItemsCountWatcher::create(
    std::shared_ptr<toolkit::TimeSource> timeSource, const std::shared_ptr<koapi::KOAPIFactory>& factory) {
  return std::shared_ptr<QuarantineItemsCountWatcher>(new QuarantineItemsCountWatcher(std::move(timeSource), factory));
}

QuarantineItemsCountWatcher::QuarantineItemsCountWatcher(std::shared_ptr<toolkit::TimeSource> timeSource,
                                                         const std::shared_ptr<koapi::KOAPIFactory>& factory)
    : vsManager_(createManager(factory, &koapi::KOAPIFactory::createVSManager, "virus-scan manager")),
      logger_(SharedLogger::createLogger(SharedLogger::Identifiers::Quarantine)),
      itemsCount_(toolkit::Observable<std::uint64_t>::create(0, true)),
      debouncer_(toolkit::ActionDebouncer::groupActions(0.5, dispatch::DispatchQueue::main(), std::move(timeSource))) {}

QuarantineItemsCountWatcher::~QuarantineItemsCountWatcher() {
  if (observer_) observer_->dispose();
}

void QuarantineItemsCountWatcher::start() {
  dispatch::preconditionOnMainThread();
  if (running_) return;
  running_ = true;
  std::weak_ptr<QuarantineItemsCountWatcher> weak = weak_from_this();
  // Delivered on the main queue: the debouncer is driven there.
  observer_ = std::make_unique<toolkit::NotificationCenterObserving>(std::string(koapi::KOAPIChestChangedNotification),
                                                                     foundation::OperationQueue::main(),
                                                                     [weak](const foundation::Notification&) {
                                                                       if (auto watcher = weak.lock())
                                                                         watcher->quarantineChanged();
                                                                     });
  loadCount();
}

void QuarantineItemsCountWatcher::stop() {
  dispatch::preconditionOnMainThread();
  if (!running_) return;
  running_ = false;
  toolkit::assignIfChanged(itemsCount_, std::uint64_t{0});
  if (observer_) observer_->dispose();
  observer_.reset();
  debouncer_->cancel();
}

void QuarantineItemsCountWatcher::quarantineChanged() {
  dispatch::preconditionOnMainThread();
  if (!running_) return;
  std::weak_ptr<QuarantineItemsCountWatcher> weak = weak_from_this();
  debouncer_->execute([weak] {
    if (auto watcher = weak.lock()) watcher->loadCount();
  });
}

void QuarantineItemsCountWatcher::loadCount() {
  try {
    auto count = vsManager_->getNumberOfItemsInChest();
    if (!count) throw nserror(KOErrorCodes::operationFailed);
    toolkit::assignIfChanged(itemsCount_, count->uint64Value());
  } catch (const foundation::Error& error) {
    logger_->error("Failed to load items count: " + error.description());
  }
}

}  // namespace mosaicore
