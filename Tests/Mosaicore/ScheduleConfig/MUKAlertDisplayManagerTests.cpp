/*
 * Checks when a dashboard alert is shown, hidden by a dismissal and shown again.
 * `MUKAlertDisplayManager` decides from a stored dismiss date alone; `MUKAlertScheduler` also
 * waits for a display date counted from installation and sets a timer for it. The fixture supplies
 * both through a registry holding a date storage and an installation status, plus a manual clock
 * that drives the current date and the timers together. Tests must set the installation date and
 * any stored dismissal before creating an alert, because it decides at creation.
 */
#include "ModuleKit/Services/UserStorage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModuleKit/Services/ServiceAccessors.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Mosaicore/ScheduleConfig/MUKAlertDisplayManager.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using foundation::Date;
using mosaicore::MUKAlertDisplayManager;
using mosaicore::MUKAlertScheduler;

constexpr double kDay = 86400;
// 2024-01-31 12:00:00 UTC.
constexpr double kNow = 1706702400;

// The host's user storage: dates by key.
class UserStorage : public modulekit::InMemoryUserStorage, public mosaicore::MUKAlertDismissStoring {
 public:
  void setDate(Date date, const std::string& forKey) override { dates[forKey] = date; }
  std::optional<Date> date(const std::string& forKey) const override {
    auto it = dates.find(forKey);
    return it == dates.end() ? std::nullopt : std::optional(it->second);
  }
  void removeValue(const std::string& forKey) override { dates.erase(forKey); }

  // Public so that tests can seed a dismissal before an alert exists and inspect what was stored
  // afterwards.
  std::map<std::string, Date> dates;
};

class InstalledStatus : public applicationstatustest::FakeApplicationStatus {
 public:
  Date installationDate() const override { return installed; }
  Date installed{kNow};
};

// The current date and the timer's clock, moved forward together; due timers fire on the main loop.
class ManualClock final : public toolkit::WallTimerClock {
 public:
  // Derived from `date`, so the timer clock starts at zero and cannot drift from the calendar
  // date.
  double now() override { return date - kNow; }
  // Records the requested delay for the tests to check, and keeps the absolute deadline, so
  // several calls to `advance` add up towards it.
  void schedule(double seconds, const std::shared_ptr<dispatch::DispatchWorkItem>& item) override {
    scheduled.push_back(seconds);
    pending_.push_back({now() + seconds, item});
  }
  // Moves the date first, so work that fires already sees the new time, then splits the pending
  // entries into due and kept.
  void advance(double seconds) {
    date += seconds;
    std::vector<Pending> kept;
    for (auto& entry : pending_) {
      // The small margin keeps a rounding error in the sum of doubles from holding back an item
      // that is due at exactly this moment.
      if (entry.deadline <= now() + 1e-9) {
        dispatch::DispatchQueue::main()->async(entry.item);
      } else {
        kept.push_back(entry);
      }
    }
    // This must come before the main loop runs: a fired item may call `schedule`, which appends to
    // `pending_`, and assigning `kept` afterwards would lose that entry. An entry added during the
    // run waits for the next `advance`, even if it is already due.
    pending_ = std::move(kept);
    dispatch::MainLoop::runUntilIdle();
  }

  double date = kNow;
  std::vector<double> scheduled;

 private:
  struct Pending {
    double deadline;
    std::shared_ptr<dispatch::DispatchWorkItem> item;
  };
  std::vector<Pending> pending_;
};

class AlertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The timers watch the system's sleep: its one diagnostic line (no system bus here) comes before the
    // capture, not among the scheduler's lines.
    appkit::Workspace::shared()->observeSystemSleep();
    memory = sharedloggertest::captureSharedLogging();
    ASSERT_NE(memory, nullptr);
    registry.register_(storage, modulekit::ServiceName::UserStorageProviding);
    registry.register_(status, modulekit::ServiceName::ApplicationStatusProviding);
  }

  // Both halves read the same `ManualClock`, so the date and the timers agree. The closure holds
  // its own shared pointer, so the clock lives as long as any alert using it.
  mosaicore::MUKAlertClock alertClock() {
    return {[clock = clock] { return Date{clock->date}; }, clock};
  }
  std::shared_ptr<MUKAlertScheduler> scheduler(int displayAfterInstall) {
    return MUKAlertScheduler::create("loginItems", logger, displayAfterInstall, registry, alertClock());
  }
  std::shared_ptr<MUKAlertDisplayManager> manager() {
    return MUKAlertDisplayManager::create("loginItems", logger, registry, alertClock());
  }
  std::vector<std::string> messages() const { return memory->messages(); }

  std::shared_ptr<logging::MemoryAppender> memory;
  // Created with the fixture, before `SetUp` starts the capture; the log checks depend on the
  // capture seeing its lines all the same.
  std::shared_ptr<mosaicore::ExceptionSafeLogger> logger = mosaicore::SharedLogger::createLogger(
      mosaicore::SharedLogger::Identifiers::Dashboard);
  applicationstatustest::Registry registry;
  std::shared_ptr<UserStorage> storage = std::make_shared<UserStorage>();
  std::shared_ptr<InstalledStatus> status = std::make_shared<InstalledStatus>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // The storage key for the id `loginItems` used by `scheduler` and `manager`; changing the id
  // there means changing it here.
  const std::string key = "dashboardAlertDismissDate_loginItems";
};

TEST_F(AlertTest, SchedulerDecidesAtCreationFromInstallationAndDismissDates) {
  struct Case {
    const char* name;
    double installedDaysAgo;
    int displayAfterInstall;
    std::optional<double> dismissedSecondsAgo;
    bool display;
    bool timer;
  };
  // The alert shows once the display date is reached, the exact moment included, unless a dismiss
  // date has passed. A timer exists only while the display date is ahead and nothing is dismissed:
  // installed one day ago with a wait of three leaves two days to go. In the last row -60 seconds
  // ago means 60 seconds from now.
  const Case cases[] = {
      {"display date passed", 10, 7, std::nullopt, true, false},
      {"display date ahead", 1, 3, std::nullopt, false, true},
      {"display date is the installation date", 0, 0, std::nullopt, true, false},
      {"dismissed, display date ahead", 1, 3, 60, false, false},
      {"dismissed, display date passed", 10, 7, 60, false, false},
      // A dismissal dated later than now does not hide the alert yet.
      {"dismiss date ahead", 10, 7, -60, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the dismissal of one row would still be stored for the next.
    storage->dates.clear();
    if (c.dismissedSecondsAgo) storage->dates[key] = Date{kNow - *c.dismissedSecondsAgo};
    status->installed = Date{kNow - c.installedDaysAgo * kDay};
    auto alert = scheduler(c.displayAfterInstall);
    EXPECT_EQ(alert->display()->get(), c.display);
    EXPECT_EQ(alert->timer() != nullptr, c.timer);
    EXPECT_EQ(alert->displayDate(), Date{status->installed.timeIntervalSince1970 + c.displayAfterInstall * kDay});
  }
}

TEST_F(AlertTest, TimerShowsTheAlertOnTheDisplayDateAndLogsOnce) {
  status->installed = Date{kNow - kDay};
  auto alert = scheduler(3);
  // One of the three days has passed since installation, which leaves 2 * 86400 = 172800 seconds
  // and puts the display date at noon on 2 February.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Dashboard scheduling loginItems: Init with displayDate: 2024-02-02 12:00:00 +0000, "
                            "dismissDate: nil",
                            "Dashboard scheduling loginItems: Scheduling timer for 172800 seconds",
                        }));
  ASSERT_NE(alert->timer(), nullptr);
  EXPECT_EQ(clock->scheduled, std::vector<double>{172800});
  EXPECT_EQ(alert->timer()->tolerance(), (toolkit::WallTimer::ToleranceRange{0, 60}));

  std::vector<bool> published;
  auto subscription = alert->display()->addObserver({}, [&](bool shown, bool) { published.push_back(shown); });
  memory->clear();
  // Stops one second short of the deadline, so the next step lands exactly on it and shows that
  // the timer fires neither early nor late.
  clock->advance(172800 - 1);
  EXPECT_FALSE(alert->display()->get());
  clock->advance(1);
  // A single entry also shows that subscribing does not replay the current value, which would have
  // put a false in front.
  EXPECT_EQ(published, std::vector<bool>{true});
  ASSERT_EQ(memory->records().size(), 1u);
  EXPECT_EQ(memory->records()[0].message, "Dashboard alert loginItems: Display change: true");
  EXPECT_EQ(memory->records()[0].functionName, "updateDisplay()");
  subscription->dispose();
}

TEST_F(AlertTest, DismissingPersistsHidesAndClearingShowsAgain) {
  status->installed = Date{kNow - 10 * kDay};
  auto alert = scheduler(7);
  ASSERT_TRUE(alert->display()->get());
  memory->clear();

  // The user's dismissal has just passed when the decision runs; a second one changes nothing shown.
  alert->setDismiss(Date{kNow - 0.5});
  // Moves the time to half a second past the second dismiss date, so that one has passed too and
  // the alert stays hidden. With no change to publish, no second `Display change` line follows.
  clock->advance(1);
  alert->setDismiss(Date{kNow + 0.5});
  EXPECT_EQ(storage->dates.at(key), Date{kNow + 0.5});
  // The log drops fractions of a second: 11:59:59.5 is printed as 11:59:59, and 12:00:00.5 as
  // 12:00:00.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Dashboard alert loginItems: Set dismiss date 2024-01-31 11:59:59 +0000",
                            "Dashboard alert loginItems: Display change: false",
                            "Dashboard alert loginItems: Set dismiss date 2024-01-31 12:00:00 +0000",
                        }));
  EXPECT_FALSE(alert->display()->get());
  EXPECT_EQ(memory->records()[0].functionName, "setDismiss(_:)");

  memory->clear();
  // Clearing removes the key and decides again at once. The display date was three days ago
  // (installed ten days ago, shown after seven), so the alert returns without a timer.
  alert->setDismiss(std::nullopt);
  EXPECT_EQ(storage->dates.count(key), 0u);
  EXPECT_TRUE(alert->display()->get());
  EXPECT_EQ(messages(), (std::vector<std::string>{"Dashboard alert loginItems: Set dismiss date nil",
                                                  "Dashboard alert loginItems: Display change: true"}));
}

// A base manager hides its alert only once the dismiss date has passed and something re-evaluates.
TEST_F(AlertTest, ManagerHidesOnlyWhenAPassedDismissDateIsReEvaluated) {
  auto alert = manager();
  EXPECT_TRUE(alert->display()->get());
  alert->setDismiss(Date{kNow + 60});
  EXPECT_TRUE(alert->display()->get());
  // The dismiss date, 60 seconds ahead, is now a minute in the past, but the base manager sets no
  // timer for it, so the alert stays up until `updateDisplay` is called.
  clock->advance(120);
  EXPECT_TRUE(alert->display()->get());
  alert->updateDisplay();
  EXPECT_FALSE(alert->display()->get());

  // A new manager reads the stored date back.
  auto again = manager();
  EXPECT_EQ(again->dismissDate(), std::optional(Date{kNow + 60}));
  EXPECT_FALSE(again->display()->get());
}

TEST_F(AlertTest, ReleasedSchedulerNeverFires) {
  status->installed = Date{kNow};
  auto alert = scheduler(1);
  std::weak_ptr<MUKAlertScheduler> weak = alert;
  alert.reset();
  // The scheduler had set a timer for one day ahead, so this shows that neither the timer nor the
  // work handed to the clock owns it.
  EXPECT_TRUE(weak.expired());
  // Reaches the old deadline; whatever the clock still holds must run without touching the
  // released scheduler. There is nothing to compare afterwards: not crashing is the check.
  clock->advance(kDay);
}

using AlertDeathTest = AlertTest;

// Each `EXPECT_DEATH` runs its statement in a child process and matches the error output, so the
// test carries on after every stop. The alias gives the suite a name ending in `DeathTest`, which
// GoogleTest runs ahead of other suites.
TEST_F(AlertDeathTest, MissingServicesStopTheProcess) {
  applicationstatustest::Registry empty;
  EXPECT_DEATH(MUKAlertDisplayManager::create("loginItems", logger, empty), "user-storage service is not registered");
  // With the status present and the storage still absent, the scheduler must name the storage; the
  // reverse case follows with `noStatus`.
  empty.register_(status, modulekit::ServiceName::ApplicationStatusProviding);
  EXPECT_DEATH(MUKAlertScheduler::create("loginItems", logger, 1, empty), "user-storage service is not registered");
  applicationstatustest::Registry noStatus;
  noStatus.register_(storage, modulekit::ServiceName::UserStorageProviding);
  EXPECT_DEATH(MUKAlertScheduler::create("loginItems", logger, 1, noStatus),
               "application-status service is not registered");
  // A user storage that keeps no dates cannot hold a dismissal.
  struct Flags : modulekit::InMemoryUserStorage {};
  applicationstatustest::Registry flagsOnly;
  flagsOnly.register_(std::make_shared<Flags>(), modulekit::ServiceName::UserStorageProviding);
  // The service is registered but does not implement `MUKAlertDismissStoring`, so the message
  // differs from the one for a missing service.
  EXPECT_DEATH(MUKAlertDisplayManager::create("loginItems", logger, flagsOnly), "does not keep dates");
}

}  // namespace
