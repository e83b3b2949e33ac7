#include "ToolKit/ActionDebouncer.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/ManualTimeSource.h"

namespace {

using dispatch::DispatchQueue;
using foundation::NSError;
using foundation::Unit;
using testsupport::ManualTimeSource;
using toolkit::ActionDebouncer;
using toolkit::Promise;
using toolkit::Result;

// A debouncer on the main queue driven by a clock the test moves; the test body runs on the main thread,
// the debouncer's own queue.
class ActionDebouncerTest : public ::testing::Test {
 protected:
  // Moves the clock on and runs what came due on the main queue.
  void advance(double seconds) {
    time->advance(seconds);
    dispatch::MainLoop::runUntilIdle();
  }
  std::function<void()> record(std::string name) {
    return [this, name] { runs.push_back(name); };
  }

  std::shared_ptr<ManualTimeSource> time = std::make_shared<ManualTimeSource>();
  std::vector<std::string> runs;
};

using Strings = std::vector<std::string>;

TEST_F(ActionDebouncerTest, GroupRunsOnlyTheLatestTriggerAtTheEndOfTheInterval) {
  auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  debouncer->execute(record("first"));
  advance(0.1);
  debouncer->execute(record("second"));
  advance(0.1);
  debouncer->execute(record("third"));
  advance(0.29);
  EXPECT_EQ(runs, Strings{});
  EXPECT_FALSE(debouncer->lastEmit().has_value());
  advance(0.01);
  EXPECT_EQ(runs, Strings{"third"});
  EXPECT_EQ(debouncer->lastEmit(), time->now());
}

// A trigger after the end of a group starts a new group; the earlier group's run has still happened.
TEST_F(ActionDebouncerTest, TriggerAfterTheGroupStartsANewGroup) {
  auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  debouncer->execute(record("first"));
  advance(0.5);
  advance(0.1);
  debouncer->execute(record("late"));
  EXPECT_EQ(runs, Strings{"first"});
  advance(0.49);
  EXPECT_EQ(runs, Strings{"first"});
  advance(0.01);
  EXPECT_EQ(runs, (Strings{"first", "late"}));
}

// With the clock set back the pending run is cancelled and the new action runs at once.
TEST_F(ActionDebouncerTest, GroupAfterTheClockWentBackRunsTheNewActionAtOnce) {
  auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  debouncer->execute(record("before"));
  advance(0.1);
  time->setWallClock(time->now().timeIntervalSince1970 - 3600);
  debouncer->execute(record("after"));
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(runs, Strings{"after"});
  advance(1.0);
  EXPECT_EQ(runs, Strings{"after"});
}

TEST_F(ActionDebouncerTest, LimitRunsNoSoonerThanTheIntervalAfterThePreviousRun) {
  auto debouncer = ActionDebouncer::limitSinceLastAction(1.0, DispatchQueue::main(), time);
  debouncer->execute(record("first"));
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(runs, Strings{"first"}) << "no previous run: at once";

  advance(0.3);
  debouncer->execute(record("replaced"));
  advance(0.2);
  debouncer->execute(record("second"));
  advance(0.49);
  EXPECT_EQ(runs, Strings{"first"});
  advance(0.01);
  EXPECT_EQ(runs, (Strings{"first", "second"}));

  // Long after the last run: at once again.
  advance(5.0);
  debouncer->execute(record("third"));
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(runs, (Strings{"first", "second", "third"}));
}

// For a promise the interval counts from the moment it settled (here on another thread), not from the
// start of its run.
TEST_F(ActionDebouncerTest, LimitCountsFromThePromiseSettling) {
  using UnitPromise = Promise<Unit, NSError>;
  auto debouncer = ActionDebouncer::limitSinceLastAction(1.0, DispatchQueue::main(), time);
  UnitPromise::Completion pending;
  int promiseRuns = 0;
  debouncer->execute(UnitPromise::async([&](UnitPromise::Completion completion) {
    ++promiseRuns;
    pending = std::move(completion);
  }));
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(promiseRuns, 1);
  EXPECT_FALSE(debouncer->lastEmit().has_value()) << "the run returned, the promise has not settled";

  advance(2.0);
  std::thread settler([&] { pending(Result<Unit, NSError>::failure(NSError("test", 1))); });
  settler.join();
  EXPECT_EQ(debouncer->lastEmit(), time->now()) << "set on failure too";

  advance(0.5);
  debouncer->execute(record("next"));
  advance(0.49);
  EXPECT_EQ(runs, Strings{});
  advance(0.01);
  EXPECT_EQ(runs, Strings{"next"});
}

// A burst keeps one timer, whatever its length; in limit mode the run moves on with the last settling.
TEST_F(ActionDebouncerTest, BurstKeepsOnePendingTimer) {
  auto group = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  auto limit = ActionDebouncer::limitSinceLastAction(1.0, DispatchQueue::main(), time);
  limit->execute(record("limit first"));
  dispatch::MainLoop::runUntilIdle();
  for (int index = 0; index < 100'000; ++index) {
    group->execute(record("group " + std::to_string(index)));
    limit->execute(record("limit " + std::to_string(index)));
  }
  EXPECT_LE(time->pendingCount(), 2u);
  advance(0.5);
  EXPECT_EQ(runs, (Strings{"limit first", "group 99999"}));
  advance(0.5);
  EXPECT_EQ(runs, (Strings{"limit first", "group 99999", "limit 99999"}));
  EXPECT_EQ(time->pendingCount(), 0u);
}

// A trigger that moves the pending run later makes its timer wait again for the difference, and the
// run comes at the new time, not the first timer's.
TEST_F(ActionDebouncerTest, LimitRunMovedLaterByASettlingPromiseWaitsForTheNewTime) {
  using UnitPromise = Promise<Unit, NSError>;
  auto debouncer = ActionDebouncer::limitSinceLastAction(1.0, DispatchQueue::main(), time);
  UnitPromise::Completion pending;
  debouncer->execute(UnitPromise::async([&](UnitPromise::Completion completion) { pending = std::move(completion); }));
  dispatch::MainLoop::runUntilIdle();
  advance(0.1);
  debouncer->execute(record("waiting"));            // no run finished yet: due at once
  pending(Result<Unit, NSError>::success(Unit{}));  // settles before the run comes
  debouncer->execute(record("moved"));              // replaces it, now due 1 s after the settling
  advance(0.0);
  EXPECT_EQ(runs, Strings{});
  advance(0.99);
  EXPECT_EQ(runs, Strings{});
  advance(0.01);
  EXPECT_EQ(runs, Strings{"moved"});
}

TEST_F(ActionDebouncerTest, CancelStopsThePendingRunOnly) {
  auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  debouncer->execute(record("cancelled"));
  debouncer->cancel();
  advance(1.0);
  EXPECT_EQ(runs, Strings{});
  debouncer->execute(record("later"));
  advance(0.5);
  EXPECT_EQ(runs, Strings{"later"});
}

TEST_F(ActionDebouncerTest, RunOfADestroyedDebouncerDoesNothing) {
  auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main(), time);
  auto item = dispatch::DispatchWorkItem::create(record("item"));
  debouncer->execute(item);
  debouncer.reset();
  advance(1.0);
  EXPECT_EQ(runs, Strings{});
}

TEST_F(ActionDebouncerTest, WorkItemFormRunsTheItemUnlessItWasCancelled) {
  auto debouncer = ActionDebouncer::limitSinceLastAction(0, DispatchQueue::main(), time);
  auto item = dispatch::DispatchWorkItem::create(record("item"));
  debouncer->execute(item);
  dispatch::MainLoop::runUntilIdle();
  item->cancel();
  debouncer->execute(item);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(runs, Strings{"item"});
}

using ActionDebouncerDeathTest = ActionDebouncerTest;

TEST_F(ActionDebouncerDeathTest, BadArgumentsStopTheProcess) {
  EXPECT_DEATH((void)ActionDebouncer::groupActions(1, nullptr), "Fatal error: ActionDebouncer needs a queue");
  EXPECT_DEATH((void)ActionDebouncer::limitSinceLastAction(1, DispatchQueue::main(), nullptr),
               "Fatal error: ActionDebouncer needs a time source");
  auto debouncer = ActionDebouncer::groupActions(1, DispatchQueue::main(), time);
  EXPECT_DEATH(debouncer->execute(std::function<void()>()), "Fatal error: ActionDebouncer::execute needs a block");
  EXPECT_DEATH(debouncer->execute(std::shared_ptr<dispatch::DispatchWorkItem>()),
               "Fatal error: ActionDebouncer::execute needs a work item");
  EXPECT_DEATH(debouncer->execute(std::shared_ptr<const Promise<Unit, NSError>>()),
               "Fatal error: ActionDebouncer::execute needs a promise");
}

// With the real clock: a burst on a serial queue runs once, there.
TEST(ActionDebouncerRealClockTest, GroupRunsOnItsQueue) {
  auto queue = DispatchQueue::create("debouncer-test");
  auto debouncer = ActionDebouncer::groupActions(0.05, queue);
  std::atomic<int> runs{0};
  std::atomic<int> last{0};
  std::atomic<bool> onQueue{false};
  queue->sync([&] {
    for (int i = 1; i <= 5; ++i) {
      debouncer->execute([&, i, queue] {
        ++runs;
        last = i;
        onQueue = queue->isCurrent();
      });
    }
  });
  testsupport::pumpUntil([&] { return runs > 0; });
  queue->sync([] {});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(last, 5);
  EXPECT_TRUE(onQueue);
  queue->sync([&] { debouncer.reset(); });
}

}  // namespace
