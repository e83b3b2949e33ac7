#include "Mosaicore/SmartScanVisuals.h"

#include <mutex>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

std::shared_ptr<SmartScanVisualsProvider>& currentProvider() {
  static std::shared_ptr<SmartScanVisualsProvider> provider;
  return provider;
}

struct UpdateEventSlot {
  std::mutex mutex;
  std::shared_ptr<toolkit::RxObservable<foundation::Unit>> event;
};

UpdateEventSlot& updateEventSlot() {
  static UpdateEventSlot slot;
  return slot;
}

}  // namespace

SmartScanBranch branch(SmartScanVariant variant) {
  return variant == SmartScanVariant::smb ? SmartScanBranch::none : SmartScanBranch::smartScan2;
}

korvelui::Color stepColor(NotificationSeverity severity) {
  switch (severity) {
    case NotificationSeverity::success:
      return korvelui::Color::kouk.success;
    case NotificationSeverity::warning:
      return korvelui::Color::kouk.attention;
    case NotificationSeverity::alert:
    case NotificationSeverity::failure:
      return korvelui::Color::kouk.critical;
    case NotificationSeverity::info:
      foundation::fatalError("a smart-scan step has no colour for the severity info");
    case NotificationSeverity::primary:
      foundation::fatalError("a smart-scan step has no colour for the severity primary");
  }
  foundation::fatalError("a smart-scan step has no colour for an unknown severity");
}

std::shared_ptr<SmartScanVisualsProvider> SmartScanVisuals::current() { return currentProvider(); }

void SmartScanVisuals::setCurrent(std::shared_ptr<SmartScanVisualsProvider> provider) {
  dispatch::preconditionOnMainThread();
  const bool fire = provider != nullptr;
  currentProvider() = std::move(provider);
  if (fire) performUpdate();
}

std::shared_ptr<toolkit::RxObservable<foundation::Unit>> SmartScanVisuals::updateEvent() {
  UpdateEventSlot& slot = updateEventSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.event) slot.event = toolkit::Observable<foundation::Unit>::create(foundation::Unit{}, true);
  return slot.event;
}

void SmartScanVisuals::setUpdateEvent(std::shared_ptr<toolkit::RxObservable<foundation::Unit>> event) {
  UpdateEventSlot& slot = updateEventSlot();
  std::lock_guard lock(slot.mutex);
  slot.event = std::move(event);
}

void SmartScanVisuals::performUpdate() { toolkit::assign(updateEvent(), foundation::Unit{}); }

}  // namespace mosaicore
