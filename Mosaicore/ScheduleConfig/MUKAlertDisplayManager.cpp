#include "Mosaicore/ScheduleConfig/MUKAlertDisplayManager.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <utility>

#include "ModuleKit/Services/ServiceAccessors.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr toolkit::WallTimer::ToleranceRange kTimerTolerance{0, 60};

// The shortest text that reads back as the same double.
std::string shortestText(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A date as the platform describes it: UTC, to the second ("2024-01-31 12:00:00 +0000").
std::string describe(foundation::Date date) {
  double seconds = std::floor(date.timeIntervalSince1970);
  // Beyond what a calendar can name (or not a number at all) the seconds themselves are the best text.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return shortestText(date.timeIntervalSince1970);
  std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

std::string describe(const std::optional<foundation::Date>& date) { return date ? describe(*date) : "nil"; }

}  // namespace

// ---- MUKAlertDisplayManager

std::string MUKAlertDisplayManager::dismissDateKey(const ProductFeatureStatusInfoIdentifier& identifier) {
  return "dashboardAlertDismissDate_" + identifier.rawValue;
}

std::shared_ptr<MUKAlertDismissStoring> MUKAlertDisplayManager::requiredStorage(
    modulekit::SharedServicesProtocol& services) {
  auto service = modulekit::userStorage(services);
  if (!service) foundation::fatalError("Dashboard alerts: the user-storage service is not registered");
  auto storage = std::dynamic_pointer_cast<MUKAlertDismissStoring>(service);
  if (!storage) foundation::fatalError("Dashboard alerts: the user-storage service does not keep dates");
  return storage;
}

MUKAlertDisplayManager::MUKAlertDisplayManager(ProductFeatureStatusInfoIdentifier identifier,
                                               std::shared_ptr<ExceptionSafeLogger> logger,
                                               std::shared_ptr<MUKAlertDismissStoring> storage, MUKAlertClock clock)
    : display_(toolkit::Observable<bool>::create(false, true)),
      identifier_(std::move(identifier)),
      storage_(std::move(storage)),
      logger_(std::move(logger)),
      clock_(std::move(clock)) {
  if (!logger_) foundation::fatalError("Dashboard alerts: the logger is null");
  dismissDate_ = storage_->date(dismissDateKey(identifier_));
}

std::shared_ptr<MUKAlertDisplayManager> MUKAlertDisplayManager::create(ProductFeatureStatusInfoIdentifier identifier,
                                                                       std::shared_ptr<ExceptionSafeLogger> logger,
                                                                       modulekit::SharedServicesProtocol& services,
                                                                       MUKAlertClock clock) {
  dispatch::preconditionOnMainThread();
  std::shared_ptr<MUKAlertDisplayManager> manager(new MUKAlertDisplayManager(
      std::move(identifier), std::move(logger), requiredStorage(services), std::move(clock)));
  manager->publishFirstDecision();
  return manager;
}

void MUKAlertDisplayManager::publishFirstDecision() {
  toolkit::assign(display_, shouldDisplayAlert());
  updateDisplay();
}

void MUKAlertDisplayManager::setDismiss(std::optional<foundation::Date> date) {
  dispatch::preconditionOnMainThread();
  logger_->info("Dashboard alert " + identifier_.rawValue + ": Set dismiss date " + describe(date), "setDismiss(_:)",
                __FILE__, __LINE__);
  dismissDate_ = date;
  if (date) {
    storage_->setDate(*date, dismissDateKey(identifier_));
  } else {
    storage_->removeValue(dismissDateKey(identifier_));
  }
  updateDisplay();
}

void MUKAlertDisplayManager::updateDisplay() {
  bool shouldDisplay = shouldDisplayAlert();
  if (shouldDisplay == display_->get()) return;
  logger_->info("Dashboard alert " + identifier_.rawValue + ": Display change: " + (shouldDisplay ? "true" : "false"),
                "updateDisplay()", __FILE__, __LINE__);
  toolkit::assign(display_, shouldDisplay);
}

bool MUKAlertDisplayManager::shouldDisplayAlert() { return !dismissDate_ || *dismissDate_ >= now(); }

// ---- MUKAlertScheduler

MUKAlertScheduler::MUKAlertScheduler(ProductFeatureStatusInfoIdentifier identifier,
                                     std::shared_ptr<ExceptionSafeLogger> logger, foundation::Date displayDate,
                                     std::shared_ptr<ApplicationStatusProviding> appStatus,
                                     std::shared_ptr<MUKAlertDismissStoring> storage, MUKAlertClock clock)
    : MUKAlertDisplayManager(std::move(identifier), std::move(logger), std::move(storage), std::move(clock)),
      displayDate_(displayDate),
      appStatus_(std::move(appStatus)) {}

std::shared_ptr<MUKAlertScheduler> MUKAlertScheduler::create(ProductFeatureStatusInfoIdentifier identifier,
                                                             std::shared_ptr<ExceptionSafeLogger> logger,
                                                             int displayAfterInstall,
                                                             modulekit::SharedServicesProtocol& services,
                                                             MUKAlertClock clock) {
  dispatch::preconditionOnMainThread();
  auto status = mosaicore::appStatus(services);
  if (!status) foundation::fatalError("Dashboard alerts: the application-status service is not registered");
  auto storage = requiredStorage(services);
  foundation::Date displayDate{status->installationDate().timeIntervalSince1970 +
                               static_cast<double>(displayAfterInstall) * kSecondsPerDay};
  std::shared_ptr<MUKAlertScheduler> scheduler(new MUKAlertScheduler(
      std::move(identifier), std::move(logger), displayDate, std::move(status), std::move(storage), std::move(clock)));
  scheduler->publishFirstDecision();
  scheduler->start();
  return scheduler;
}

void MUKAlertScheduler::start() {
  dispatch::preconditionOnMainThread();
  static constexpr const char* function = "init(identifier:logger:displayAfterInstall:services:)";
  const std::string& name = identifier().rawValue;
  logger()->info("Dashboard scheduling " + name + ": Init with displayDate: " + describe(displayDate_) +
                     ", dismissDate: " + describe(dismissDate()),
                 function, __FILE__, __LINE__);
  foundation::Date current = now();
  if (dismissDate() || !(displayDate_ > current)) return;
  double interval = displayDate_.timeIntervalSince(current);
  logger()->info("Dashboard scheduling " + name + ": Scheduling timer for " + shortestText(interval) + " seconds",
                 function, __FILE__, __LINE__);
  timer_ = toolkit::WallTimer::scheduledTimer(
      interval, kTimerTolerance, false,
      [weak = std::weak_ptr<MUKAlertScheduler>(std::static_pointer_cast<MUKAlertScheduler>(shared_from_this()))](
          const std::shared_ptr<toolkit::WallTimer>&) {
        if (auto live = weak.lock()) live->updateDisplay();
      },
      clock().timerClock);
}

bool MUKAlertScheduler::shouldDisplayAlert() {
  foundation::Date current = now();
  if (dismissDate() && *dismissDate() < current) return false;
  return !(current < displayDate_);
}

}  // namespace mosaicore
