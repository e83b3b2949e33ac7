/*
 * Drives navigation promises against a hosted test application and checks when a request goes out,
 * how often it is tried and how its run ends. A test starts a promise through the fixture's run
 * helper, which returns a shared record that the promise's callback fills in later; the main loop
 * must be pumped before that record is read. Attempts are counted from the host's journal, so
 * clearing the journal restarts the count. Busy navigators are produced by holding animations in
 * manual mode, and the time-out case replaces the clock with a stepped one.
 */
#include "ModuleKit/NavigationPromise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/NavigationFunctions.h"
#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Tests/ModuleKit/Fixtures/HostFixture.h"

namespace {

using foundation::AnyDictionary;
using hostfixture::kMain;
using modulekit::NavigationError;
using modulekit::NavigationPromise;
using Outcome = NavigationPromise::Promise::ResultType;

// One run of a promise: its outcome and whether it arrived on the main thread.
struct PromiseRun {
  // Empty until the callback has run, which is what settles() polls for.
  std::optional<Outcome> outcome;
  bool onMainThread = false;
  // A second delivery would overwrite the outcome unnoticed, so deliveries are counted separately.
  int deliveries = 0;
};

class NavigationPromiseTest : public hostfixture::HostTest {
 protected:
  // The callback shares ownership of the record, so a late outcome still has somewhere to go after
  // the test has dropped its own pointer.
  static std::shared_ptr<PromiseRun> run(const std::shared_ptr<NavigationPromise::Promise>& promise) {
    auto run = std::make_shared<PromiseRun>();
    promise->finally([run](Outcome outcome) {
      run->onMainThread = dispatch::isMainThread();
      run->outcome = std::move(outcome);
      ++run->deliveries;
    });
    return run;
  }
  static bool settles(const std::shared_ptr<PromiseRun>& run) {
    return testsupport::pumpUntil([&] { return run->outcome.has_value(); });
  }
  // Call this after settles() has returned true: it dereferences the outcome without checking that
  // there is one.
  static std::optional<NavigationError> errorOf(const PromiseRun& run) { return run.outcome->error(); }
  long attempts(const std::string& route) const { return count("FirstScreens.verify " + route); }
  static std::shared_ptr<NavigationPromise::Promise> toRoute(const std::string& route) {
    return NavigationPromise::navigate(route, AnyDictionary{}, std::nullopt, false, false);
  }
  // Starts a screen change on the main window that only ends when the test finishes its animation.
  void holdMainWindowBusy() {
    // Manual mode has to be on before the request, otherwise its animation could end by itself and
    // leave the navigator free.
    appkit::AnimationDriver::shared().setMode(appkit::AnimationDriver::Mode::manual);
    modulekit::navigate(modulekit::NavigationContext::withRoute("First/Details"));
    settle();
    // A failed ASSERT leaves just this helper, and the calling test carries on.
    ASSERT_TRUE(router()->navigator(kMain)->isBusy());
    // Drops the entries of the set-up navigation, so attempts() counts from zero afterwards.
    journal.clear();
  }
};

TEST(NavigationErrorTest, ComesFromEachRejectionAndBridgesWithItsCode) {
  EXPECT_EQ(NavigationError::fromRejection(modulekit::RoutingRejectionReason::resigned), std::nullopt);
  const std::pair<modulekit::RoutingRejectionReason, NavigationError> rejections[] = {
      {modulekit::RoutingRejectionReason::navigatorBusy, NavigationError::navigatorBusy()},
      {modulekit::RoutingRejectionReason::viewControllerBusy, NavigationError::viewControllerBusy()},
      {modulekit::RoutingRejectionReason::unavailable, NavigationError::unavailable()},
  };
  // Codes follow the order of the table: navigatorBusy is 0, viewControllerBusy 1, unavailable 2.
  // Reordering the rows breaks the check.
  std::int64_t code = 0;
  for (const auto& [reason, error] : rejections) {
    EXPECT_EQ(NavigationError::fromRejection(reason), error);
    EXPECT_EQ(error.nsError().domain, "ModuleKit.NavigationError");
    EXPECT_EQ(error.nsError().code, code++);
  }
  EXPECT_NE(NavigationError::navigatorBusy(), NavigationError::unavailable());
}

TEST_F(NavigationPromiseTest, NothingHappensUntilRunAndEachRunNavigatesFromTheMainQueue) {
  startOnHome();
  auto promise = toRoute("First/Details");
  settle();
  EXPECT_TRUE(journal.empty());

  // Started on another thread: the request still goes from the main queue, the outcome arrives there.
  std::shared_ptr<PromiseRun> first;
  dispatch::DispatchQueue::global()->sync([&] { first = run(promise); });
  ASSERT_TRUE(settles(first));
  EXPECT_TRUE(first->outcome->isSuccess());
  EXPECT_TRUE(first->onMainThread);
  EXPECT_EQ(attempts("First/Details"), 1);

  // The same promise runs again: a new request.
  settle();
  // Going back to First/Home makes the second run of the promise a real screen change again.
  auto back = run(NavigationPromise::navigateBack(kMain, std::nullopt));
  ASSERT_TRUE(settles(back));
  EXPECT_TRUE(back->outcome->isSuccess());
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
  auto again = run(promise);
  ASSERT_TRUE(settles(again));
  EXPECT_EQ(attempts("First/Details"), 2);
}

TEST_F(NavigationPromiseTest, RejectionsFailThePromise) {
  startOnHome();
  auto unavailable = run(toRoute("Nowhere/AtAll"));
  ASSERT_TRUE(settles(unavailable));
  EXPECT_EQ(errorOf(*unavailable), NavigationError::unavailable());

  // The shown screen now refuses to give way, which must end as viewControllerBusy rather than
  // navigatorBusy.
  screen()->resigns = false;
  auto vetoed = run(toRoute("First/Details"));
  ASSERT_TRUE(settles(vetoed));
  EXPECT_EQ(errorOf(*vetoed), NavigationError::viewControllerBusy());
  // Must be restored before holdMainWindowBusy(), whose own navigation would otherwise be vetoed
  // and leave nothing animating.
  screen()->resigns = true;

  holdMainWindowBusy();
  auto busy = run(toRoute("First/Sibling"));
  ASSERT_TRUE(settles(busy));
  EXPECT_EQ(errorOf(*busy), NavigationError::navigatorBusy());
}

TEST_F(NavigationPromiseTest, EnsureNavigationRetriesWhileBusyUntilTheNavigatorIsFree) {
  startOnHome();
  holdMainWindowBusy();
  // 0.01 is the delay between attempts and 10.0 the time-out, long enough here that the run ends
  // by success and not by giving up.
  auto ensured = run(NavigationPromise::ensureNavigation("First/Sibling", AnyDictionary{}, 0.01, 10.0));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return attempts("First/Sibling") >= 3; }));
  EXPECT_FALSE(ensured->outcome.has_value());

  appkit::AnimationDriver::shared().finishAll();
  ASSERT_TRUE(settles(ensured));
  EXPECT_TRUE(ensured->outcome->isSuccess());
  EXPECT_TRUE(ensured->onMainThread);
  long made = attempts("First/Sibling");
  // No attempt after the one that went through.
  settle();
  // Manual mode is still on, so the change to First/Sibling has an animation of its own to end
  // before a stray retry could show.
  appkit::AnimationDriver::shared().finishAll();
  settle();
  EXPECT_EQ(attempts("First/Sibling"), made);
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Sibling");
}

TEST_F(NavigationPromiseTest, EnsureNavigationStopsAtTheFirstOtherFailure) {
  startOnHome();
  auto unavailable = run(NavigationPromise::ensureNavigation("Nowhere/AtAll", AnyDictionary{}, 0.01, 10.0));
  ASSERT_TRUE(settles(unavailable));
  EXPECT_EQ(errorOf(*unavailable), NavigationError::unavailable());
  // One attempt although the time-out leaves room for many: just the busy navigator is worth
  // retrying.
  EXPECT_EQ(attempts("Nowhere/AtAll"), 1);

  screen()->resigns = false;
  auto vetoed = run(NavigationPromise::ensureNavigation("First/Details", AnyDictionary{}, 0.01, 10.0));
  ASSERT_TRUE(settles(vetoed));
  EXPECT_EQ(errorOf(*vetoed), NavigationError::viewControllerBusy());
  EXPECT_EQ(attempts("First/Details"), 1);
}

TEST_F(NavigationPromiseTest, AResumedVetoRepeatsTheRequestWithoutSettlingTheRunAgain) {
  startOnHome();
  screen()->resigns = false;
  auto vetoed = run(toRoute("First/Sibling"));
  ASSERT_TRUE(settles(vetoed));
  ASSERT_EQ(screen()->heldContexts.size(), 1u);
  auto held = screen()->heldContexts.front();
  // Without this the resumed request would meet the same veto again.
  screen()->resigns = true;

  // The repeated plain request goes through; its run has already failed.
  held->resume();
  settle();
  ASSERT_EQ(router()->navigator(kMain)->activeRoute(), "First/Sibling");
  EXPECT_EQ(vetoed->deliveries, 1);
  EXPECT_EQ(errorOf(*vetoed), NavigationError::viewControllerBusy());

  // The repeated retrying request meets a busy navigator: the ended run must not start retrying again.
  screen()->resigns = false;
  auto ensured = run(NavigationPromise::ensureNavigation("First/Home", AnyDictionary{}, 0.01, 10.0));
  ASSERT_TRUE(settles(ensured));
  ASSERT_EQ(screen()->heldContexts.size(), 1u);
  held = screen()->heldContexts.front();
  screen()->resigns = true;
  // Besides blocking the navigator this clears the journal, so the vetoed attempt at First/Home is
  // not counted and the resumed one is number 1.
  holdMainWindowBusy();
  held->resume();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return attempts("First/Home") >= 1; }));
  settle();
  // Frees the navigator, so that a retry left running would get through and raise the count to 2.
  appkit::AnimationDriver::shared().finishAll();
  settle();
  EXPECT_EQ(attempts("First/Home"), 1);
  EXPECT_EQ(ensured->deliveries, 1);
  EXPECT_EQ(errorOf(*ensured), NavigationError::viewControllerBusy());
}

// A time source whose delays pass at once and whose time-out passes when the test says so.
class SteppedTime : public toolkit::TimeSource {
 public:
  // Pass the same value as the time-out given to ensureNavigation, because asyncAfter recognises
  // the time-out by its delay.
  explicit SteppedTime(double timeout) : timeout_(timeout) {}

  foundation::Date now() override { return foundation::Date{0}; }
  void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                  std::function<void()> block) override {
    // Exact comparison works as both sides come from the same literal. With 30.0 held, a retry
    // delay of 0.01 goes straight to the queue. A retry delay equal to the time-out would be held
    // back too.
    if (delay == timeout_) {
      std::lock_guard lock(mutex_);
      timeoutBlocks_.push_back({queue, std::move(block)});
      return;
    }
    queue->async(std::move(block));
  }
  void passTimeout() {
    std::vector<std::pair<std::shared_ptr<dispatch::DispatchQueue>, std::function<void()>>> due;
    {
      // The blocks are swapped out under the lock and run after it is released; a block that
      // called asyncAfter with the time-out would otherwise lock the mutex twice.
      std::lock_guard lock(mutex_);
      due.swap(timeoutBlocks_);
    }
    for (auto& [queue, block] : due) queue->sync(block);
  }

 private:
  const double timeout_;
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<dispatch::DispatchQueue>, std::function<void()>>> timeoutBlocks_;
};

TEST_F(NavigationPromiseTest, EnsureNavigationGivesUpBusyOnceItsTimeoutHasPassed) {
  startOnHome();
  holdMainWindowBusy();
  auto time = std::make_shared<SteppedTime>(30.0);
  auto ensured = run(NavigationPromise::ensureNavigation("First/Sibling", AnyDictionary{}, 0.01, 30.0, time));
  // Two attempts prove that retrying was under way before the time-out passes.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return attempts("First/Sibling") >= 2; }));
  EXPECT_FALSE(ensured->outcome.has_value());
  time->passTimeout();
  ASSERT_TRUE(settles(ensured));
  EXPECT_EQ(errorOf(*ensured), NavigationError::navigatorBusy());
}

}  // namespace
