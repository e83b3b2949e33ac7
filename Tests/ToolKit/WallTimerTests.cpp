/*
 * Drives wall timers through firing, repeating, system sleep, invalidation and release, mostly on
 * a clock that moves only when a test moves it. The fixture passes that clock to its timers and
 * records in `firedAt` the boot time of each firing. A timer hands its work item to the clock, and
 * `advance` passes due items to the main queue and drains it, so their blocks have run by the time
 * it returns. A sleep is played in a fixed order: the will-sleep notification, `sleepFor`, then
 * the did-wake notification.
 */
#include "ToolKit/WallTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "Platform/AppKit/Workspace.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using toolkit::WallTimer;

// The boot clock and the main loop's timers, driven by the test. `advance` moves both; `sleepFor` moves
// only the boot clock, as a suspended machine does (the main loop's timers stand still meanwhile).
class ManualWallClock final : public toolkit::WallTimerClock {
 public:
  double now() override { return boot_; }
  // The deadline is kept in loop time, so `sleepFor` brings it no nearer. A cancelled item stays
  // in the list until it falls due, which is why `armedCount` has to skip it.
  void schedule(double seconds, const std::shared_ptr<dispatch::DispatchWorkItem>& item) override {
    scheduled.push_back(seconds);
    pending_.push_back({loop_ + seconds, item});
  }

  // Both clocks jump to the end before anything runs, so a block due at 60 s sees 100 s after a
  // single advance(100). Tests that check the time of a firing therefore stop right at the
  // deadline.
  void advance(double seconds) {
    boot_ += seconds;
    loop_ += seconds;
    std::vector<Pending> due;
    // Items still waiting go to the front, and `later` marks the first due one. The slack of 1e-9
    // lets sums with rounding errors, such as 59.9 + 0.1, reach a deadline of 60.
    auto later = std::stable_partition(pending_.begin(), pending_.end(),
                                       [&](const Pending& p) { return p.deadline > loop_ + 1e-9; });
    // Due items leave the list before they run, because a block may arm a timer or call `advance`
    // itself, and both change `pending_`.
    due.assign(later, pending_.end());
    pending_.erase(later, pending_.end());
    // Items run in deadline order whatever order they were armed in; equal deadlines keep their
    // arming order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
    for (const Pending& p : due) dispatch::DispatchQueue::main()->async(p.item);
    dispatch::MainLoop::runUntilIdle();
  }
  void sleepFor(double seconds) { boot_ += seconds; }

  // Main-loop timers armed and not cancelled.
  std::size_t armedCount() const {
    return static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.item->isCancelled(); }));
  }

  std::vector<double> scheduled;  // the delay of every arming, in order

 private:
  struct Pending {
    double deadline;
    std::shared_ptr<dispatch::DispatchWorkItem> item;
  };
  // The clocks start 1000 s apart, so a deadline worked out on one and compared with the other
  // would be far off.
  double boot_ = 1000;
  double loop_ = 0;
  std::vector<Pending> pending_;
};

void post(const std::string& name) { appkit::Workspace::shared()->notificationCenter()->post(name); }

class WallTimerTest : public ::testing::Test {
 protected:
  // The caller must keep the returned pointer: a timer whose last reference goes never fires.
  std::shared_ptr<WallTimer> schedule(double interval, bool repeats,
                                      std::optional<WallTimer::ToleranceRange> tolerance = std::nullopt) {
    return WallTimer::scheduledTimer(
        interval, tolerance, repeats, [this](const auto&) { firedAt.push_back(clock->now()); }, clock);
  }

  std::shared_ptr<ManualWallClock> clock = std::make_shared<ManualWallClock>();
  std::vector<double> firedAt;
};

TEST_F(WallTimerTest, OneShotFiresOnceAtItsDeadlineAndIsThenInert) {
  auto timer = schedule(60, false);
  clock->advance(59.9);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_NEAR(timer->timeRemaining(), 0.1, 1e-9);
  clock->advance(0.1);
  ASSERT_EQ(firedAt.size(), 1u);
  clock->advance(300);
  // Sleep and wake must not arm a timer that has already fired.
  post(appkit::Workspace::willSleepNotification);
  post(appkit::Workspace::didWakeNotification);
  clock->advance(300);
  EXPECT_EQ(firedAt.size(), 1u);
  EXPECT_LT(timer->timeRemaining(), 0);
  EXPECT_EQ(clock->armedCount(), 0u);
}

// A repeating timer whose block takes 5 s fires again 60 s after the start of the previous firing.
TEST_F(WallTimerTest, RepeatingTimerCountsEachPeriodFromTheFiring) {
  int firings = 0;
  auto timer = WallTimer::scheduledTimer(
      60, std::nullopt, true,
      [&](const auto&) {
        ++firings;
        firedAt.push_back(clock->now());
        // Runs inside the outer `advance`, as a slow block would: the firing starts at 60 s and
        // ends at 65 s. The next one is due at 120 s, so 55 s remain rather than 60.
        if (firings == 1) clock->advance(5);
      },
      clock);
  clock->advance(60);
  ASSERT_EQ(firings, 1);
  EXPECT_NEAR(timer->timeRemaining(), 55, 1e-9);
  clock->advance(54.9);
  EXPECT_EQ(firings, 1);
  clock->advance(0.1);
  EXPECT_EQ(firings, 2);
  clock->advance(60);
  EXPECT_EQ(firings, 3);
  EXPECT_NEAR(firedAt[1] - firedAt[0], 60, 1e-9);
  timer->invalidate();
  clock->advance(600);
  EXPECT_EQ(firings, 3);
}

// A 60 s one-shot timer while the system sleeps from 10 s to `wakeAt`.
struct SleepCase {
  const char* name;
  double wakeAt;
  std::optional<WallTimer::ToleranceRange> tolerance;
  double earliestFiring;  // seconds after the start, boot clock
  double latestFiring;
};

class WallTimerSleepTest : public WallTimerTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(WallTimerSleepTest, FiresByTheBootClockAfterWake) {
  const SleepCase& c = GetParam();
  auto timer = schedule(60, false, c.tolerance);
  const double start = clock->now();
  clock->advance(10);
  post(appkit::Workspace::willSleepNotification);
  // No loop runs between the post and this check, so the timer has to cancel its arming while the
  // notification is being delivered.
  EXPECT_EQ(clock->armedCount(), 0u);
  clock->sleepFor(c.wakeAt - 10);
  // Counted before the wake, so that a timer that does not fire at once can be held to exactly one
  // new arming.
  std::size_t armings = clock->scheduled.size();
  post(appkit::Workspace::didWakeNotification);
  dispatch::MainLoop::runUntilIdle();
  // Either the timer fired on waking or it armed a delay. That delay may lie anywhere in the
  // tolerance range, so it is read back from the clock and approached in two steps to show that
  // nothing fires early. Waking at 30 s arms 30 s: nothing at 59.99, a firing at 60.
  if (firedAt.empty()) {
    ASSERT_EQ(clock->scheduled.size(), armings + 1);
    double delay = clock->scheduled.back();
    clock->advance(delay - 0.01);
    EXPECT_TRUE(firedAt.empty());
    clock->advance(0.01);
  }
  ASSERT_EQ(firedAt.size(), 1u);
  EXPECT_GE(firedAt[0] - start, c.earliestFiring - 1e-9);
  EXPECT_LT(firedAt[0] - start, c.latestFiring + 1e-9);
  clock->advance(100);
  EXPECT_EQ(firedAt.size(), 1u);
}

// A failing case is named by its row, not shown as bytes.
void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.name; }

// Tolerance counts from the wake and matters only once the deadline has passed: waking at 100 s
// with {5, 15} fires between 105 and 115, while waking at 30 s still fires at 60. A range with
// nothing above zero adds no wait. The row names become test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallTimerSleepTest,
    ::testing::Values(SleepCase{"WakesBeforeTheDeadline", 30, std::nullopt, 60, 60},
                      SleepCase{"WakesBeforeTheDeadlineWithTolerance", 30, WallTimer::ToleranceRange{5, 15}, 60, 60},
                      SleepCase{"DeadlinePassedFiresAtWake", 100, std::nullopt, 100, 100},
                      SleepCase{"DeadlinePassedWaitsWithinTolerance", 100, WallTimer::ToleranceRange{5, 15}, 105, 115},
                      SleepCase{"ToleranceAtOrBelowZeroFiresAtWake", 100, WallTimer::ToleranceRange{-10, 0}, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallTimerTest, InvalidatedOrReleasedTimerNeverFiresAndIgnoresSleepAndWake) {
  // Its use count shows whether the block is still alive: `timer` itself is held to the end, so a
  // count of 1 means that `invalidate` dropped the block.
  auto owned = std::make_shared<int>(0);
  auto timer = WallTimer::scheduledTimer(
      60, std::nullopt, true, [owned, this](const auto&) { firedAt.push_back(0); }, clock);
  auto released = schedule(30, false);
  clock->advance(10);
  timer->invalidate();
  released.reset();
  EXPECT_EQ(owned.use_count(), 1);  // the block went with the invalidation
  post(appkit::Workspace::willSleepNotification);
  clock->sleepFor(100);
  post(appkit::Workspace::didWakeNotification);
  clock->advance(600);
  EXPECT_TRUE(firedAt.empty());
  EXPECT_EQ(clock->armedCount(), 0u);
}

// A block that releases the last reference to its timer (a one-shot done with itself) runs to its end.
TEST_F(WallTimerTest, BlockMayReleaseItsOwnTimer) {
  std::shared_ptr<WallTimer> timer;
  bool ran = false;
  timer = WallTimer::scheduledTimer(
      1, std::nullopt, true,
      [&](const std::shared_ptr<WallTimer>& fired) {
        EXPECT_EQ(fired, timer);
        // Drops the test's own reference in mid-call. The timer repeats, so if it outlived this, a
        // second firing would fail the comparison above, `timer` being null by then.
        timer.reset();
        ran = true;
      },
      clock);
  clock->advance(1);
  EXPECT_TRUE(ran);
  clock->advance(10);
}

TEST_F(WallTimerTest, RealClockFiresThroughTheMainLoop) {
  bool fired = false;
  // No clock is passed, so the default one is used and the loop has to be pumped until the block
  // runs.
  auto timer = WallTimer::scheduledTimer(0, std::nullopt, false, [&](const auto&) { fired = true; });
  testsupport::pumpUntil([&] { return fired; });
  EXPECT_LE(timer->timeRemaining(), 0);
}

using WallTimerDeathTest = WallTimerTest;

TEST_F(WallTimerDeathTest, EmptyOrNonFiniteToleranceStopsAtCreation) {
  // The ranges are half-open, so equal ends hold no value. The brackets are escaped because the
  // expected message is a regular expression.
  const std::pair<WallTimer::ToleranceRange, const char*> cases[] = {
      {{5, 5}, "tolerance range \\[5, 5\\)"},
      {{15, 5}, "tolerance range \\[15, 5\\)"},
      {{0, HUGE_VAL}, "tolerance range \\[0, inf\\)"},
      {{NAN, 1}, "tolerance range \\[nan, 1\\)"},
  };
  for (const auto& [range, message] : cases) {
    // The statement runs in a child process, so the stop ends only that child and the loop goes on
    // to the next range.
    EXPECT_DEATH((void)WallTimer::scheduledTimer(
                     1, range, false, [](const auto&) {}, clock),
                 message);
  }
}

}  // namespace
