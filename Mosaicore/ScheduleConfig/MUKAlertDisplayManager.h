#pragma once

// Dashboard alerts that disappear for good once the user dismisses them, and alerts that appear only
// some days after installation.
//
//   auto alert = MUKAlertScheduler::create("loginItems", logger, 7, services);
//   alert->display()->addObserver({}, [](bool shown, bool) { ... });
//   alert->setDismiss(foundation::Date::now());     // when the user closes it
//
// The dismiss date is kept by the user-storage service under "dashboardAlertDismissDate_" followed by the
// alert's identifier.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Mosaicore/ScheduleConfig/MUKAlertDismissStoring.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/WallTimer.h"

namespace mosaicore {

// The time alert decisions read: the current date, and the clock on which a scheduler's timer waits.
// Tests hand in both, driven together.
struct MUKAlertClock {
  std::function<foundation::Date()> now = &foundation::Date::now;
  std::shared_ptr<toolkit::WallTimerClock> timerClock = toolkit::WallTimerClock::system();
};

// Keeps, for one dashboard alert, the date on which the user dismissed it, persists it and publishes
// whether the alert is displayed: it is while it was never dismissed, and hidden once its dismiss date
// has passed. Main thread; `display` may be read from any thread.
class MUKAlertDisplayManager : public virtual foundation::Object,
                               public std::enable_shared_from_this<MUKAlertDisplayManager> {
 public:
  // Stops the process when the user-storage service is not registered or does not keep dates
  // (`MUKAlertDismissStoring`).
  static std::shared_ptr<MUKAlertDisplayManager> create(ProductFeatureStatusInfoIdentifier identifier,
                                                        std::shared_ptr<ExceptionSafeLogger> logger,
                                                        modulekit::SharedServicesProtocol& services,
                                                        MUKAlertClock clock = {});
  MUKAlertDisplayManager(const MUKAlertDisplayManager&) = delete;
  MUKAlertDisplayManager& operator=(const MUKAlertDisplayManager&) = delete;

  // Whether the alert is displayed.
  std::shared_ptr<toolkit::RxObservable<bool>> display() const { return display_; }
  // When the user dismissed the alert; none when never.
  const std::optional<foundation::Date>& dismissDate() const { return dismissDate_; }
  const ProductFeatureStatusInfoIdentifier& identifier() const { return identifier_; }

  // Records (or, with none, clears) the dismissal, persists it and re-evaluates.
  virtual void setDismiss(std::optional<foundation::Date> date);
  // Publishes the decision when it differs from what `display` holds.
  virtual void updateDisplay();
  // The decision: displayed unless a dismiss date has passed.
  virtual bool shouldDisplayAlert();

  // The user-storage key of an alert's dismiss date.
  static std::string dismissDateKey(const ProductFeatureStatusInfoIdentifier& identifier);

 protected:
  MUKAlertDisplayManager(ProductFeatureStatusInfoIdentifier identifier, std::shared_ptr<ExceptionSafeLogger> logger,
                         std::shared_ptr<MUKAlertDismissStoring> storage, MUKAlertClock clock);
  // The first decision, made once the object is complete, so that it is the most derived class's.
  void publishFirstDecision();
  // The user-storage service of `services`, or the process stops.
  static std::shared_ptr<MUKAlertDismissStoring> requiredStorage(modulekit::SharedServicesProtocol& services);

  foundation::Date now() const { return clock_.now(); }
  const std::shared_ptr<ExceptionSafeLogger>& logger() const { return logger_; }
  const MUKAlertClock& clock() const { return clock_; }

 private:
  const std::shared_ptr<toolkit::Observable<bool>> display_;
  std::optional<foundation::Date> dismissDate_;
  const ProductFeatureStatusInfoIdentifier identifier_;
  const std::shared_ptr<MUKAlertDismissStoring> storage_;
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  const MUKAlertClock clock_;
};

// A dashboard alert that is displayed from a number of days after the product's installation on, unless
// the user dismissed it; a sleep-aware timer re-evaluates when that day arrives. Main thread; `display`
// may be read from any thread.
class MUKAlertScheduler final : public MUKAlertDisplayManager {
 public:
  // `displayAfterInstall` is a number of days. Stops the process when the application-status or the
  // user-storage service is not registered.
  static std::shared_ptr<MUKAlertScheduler> create(ProductFeatureStatusInfoIdentifier identifier,
                                                   std::shared_ptr<ExceptionSafeLogger> logger, int displayAfterInstall,
                                                   modulekit::SharedServicesProtocol& services,
                                                   MUKAlertClock clock = {});
  // Hidden once a dismiss date has passed; otherwise displayed from the display date on.
  bool shouldDisplayAlert() override;

  foundation::Date displayDate() const { return displayDate_; }
  // The timer armed for the display date; null when none was needed.
  const std::shared_ptr<toolkit::WallTimer>& timer() const { return timer_; }

 private:
  MUKAlertScheduler(ProductFeatureStatusInfoIdentifier identifier, std::shared_ptr<ExceptionSafeLogger> logger,
                    foundation::Date displayDate, std::shared_ptr<ApplicationStatusProviding> appStatus,
                    std::shared_ptr<MUKAlertDismissStoring> storage, MUKAlertClock clock);
  // Logs the start and arms the timer when the display date lies ahead of an undismissed alert.
  void start();

  const foundation::Date displayDate_;
  const std::shared_ptr<ApplicationStatusProviding> appStatus_;
  std::shared_ptr<toolkit::WallTimer> timer_;
};

}  // namespace mosaicore
