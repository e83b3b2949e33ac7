#pragma once

#include <cstdint>
#include <memory>

#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/KOAPIVirusScanManagerProtocol.h"
#include "ToolKit/ActionDebouncer.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/NotificationCenterObserving.h"
#include "ToolKit/TimeSource.h"

namespace mosaicore {

// Publishes the number of objects in the quarantine while started, reading it again half a second after
// the first of a burst of the back end's change notifications. Used on the main thread (the count may be
// read and observed from any thread). Made with `create`; its observers hold it weakly.
class QuarantineItemsCountWatcher final : public foundation::Object,
                                          public std::enable_shared_from_this<QuarantineItemsCountWatcher> {
 public:
  // A stopped watcher with a manager of its own from `factory` (the process stops without one);
  // `timeSource` drives the grouping of notifications.
  static std::shared_ptr<QuarantineItemsCountWatcher> create(
      std::shared_ptr<toolkit::TimeSource> timeSource = toolkit::TimeSource::system(),
      const std::shared_ptr<koapi::KOAPIFactory>& factory = koapi::KOAPIFactory::sharedInstance());
  ~QuarantineItemsCountWatcher() override;
  QuarantineItemsCountWatcher(const QuarantineItemsCountWatcher&) = delete;
  QuarantineItemsCountWatcher& operator=(const QuarantineItemsCountWatcher&) = delete;

  // The number of objects; 0 until started and after `stop()`. Notifies only on a change.
  const std::shared_ptr<toolkit::RxObservable<std::uint64_t>>& itemsCount() const { return itemsCount_; }

  // Observes the back end's quarantine changes and reads the count now, on this thread. Does nothing
  // when started already.
  void start();
  // Stops observing, drops a pending read and publishes 0. Does nothing when stopped.
  void stop();
  // What a change notification does, on the main thread: schedules a read through the debouncer.
  void quarantineChanged();

 private:
  QuarantineItemsCountWatcher(std::shared_ptr<toolkit::TimeSource> timeSource,
                              const std::shared_ptr<koapi::KOAPIFactory>& factory);
  void loadCount();

  const std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> vsManager_;
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  const std::shared_ptr<toolkit::RxObservable<std::uint64_t>> itemsCount_;
  const std::shared_ptr<toolkit::ActionDebouncer> debouncer_;
  bool running_ = false;
  std::unique_ptr<toolkit::NotificationCenterObserving> observer_;
};

}  // namespace mosaicore
