#include "Mosaicore/Implementation/Startup/MCComponentInitWait.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using mosaicore::MCComponentInitWait;
using Result = MCComponentInitWait::ResultTypes;

class Components : public mosaicore::ComponentsInfo {
 public:
  explicit Components(bool initializing) : initializing_(initializing) {}
  bool initializing() const override { return initializing_; }

 private:
  bool initializing_;
};

class MCComponentInitWaitTest : public ::testing::Test {
 protected:
  void setComponents(bool initializing) {
    toolkit::assign(status->components, std::make_shared<Components>(initializing));
  }
  std::function<void(Result)> recorder() {
    return [this](Result result) { results.push_back(result); };
  }
  // Runs the main loop until `seconds` from now, so that timers due before then have fired.
  void pumpFor(double seconds) {
    bool passed = false;
    dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + seconds, [&] { passed = true; });
    testsupport::pumpUntil([&] { return passed; });
    dispatch::MainLoop::runUntilIdle();
  }

  std::shared_ptr<applicationstatustest::FakeApplicationStatus> status =
      std::make_shared<applicationstatustest::FakeApplicationStatus>();
  std::shared_ptr<MCComponentInitWait> wait = MCComponentInitWait::create();
  std::vector<Result> results;
};

// Components already started: reported through the main queue, and the time-out is cancelled.
TEST_F(MCComponentInitWaitTest, StartedComponentsAreReportedAsynchronously) {
  setComponents(false);
  wait->start(status, std::nullopt, 30, recorder());
  EXPECT_TRUE(results.empty()) << "the first delivery goes through the main queue";
  testsupport::pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<Result>{Result::componentsInitialized});
  ASSERT_TRUE(wait->componentsInitTimer());
  EXPECT_TRUE(wait->componentsInitTimer()->isCancelled());
}

// The components keep starting: the time-out ends the wait, and later changes no longer reach it.
TEST_F(MCComponentInitWaitTest, TimesOutWhileComponentsStayInitializing) {
  setComponents(true);
  wait->start(status, 0.0, 0.05, recorder());
  testsupport::pumpUntil([&] { return !results.empty(); });
  setComponents(false);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(results, std::vector<Result>{Result::timedOut});
}

// An initial delay first, then the components' change from starting to started.
TEST_F(MCComponentInitWaitTest, ArmsAfterTheInitialWait) {
  setComponents(true);
  wait->start(status, 0.02, 30, recorder());
  EXPECT_FALSE(wait->componentsObserver()) << "not armed during the initial wait";
  testsupport::pumpUntil([&] { return wait->componentsObserver() != nullptr; });
  setComponents(false);
  testsupport::pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<Result>{Result::componentsInitialized});
}

// The time-out's block and the components' first delivery are both on the main queue, the time-out
// first: the delivery that follows must not report a second outcome.
TEST_F(MCComponentInitWaitTest, CrossingOutcomesReportOnce) {
  setComponents(false);
  wait->start(status, std::nullopt, 0, recorder());
  pumpFor(0.05);
  EXPECT_EQ(results, std::vector<Result>{Result::timedOut});
}

// A new start cancels the previous wait, whose block is never called; `stop` silences the new one.
TEST_F(MCComponentInitWaitTest, RestartAndStopSilenceEarlierWaits) {
  setComponents(false);
  std::vector<Result> first;
  wait->start(status, std::nullopt, 0, [&](Result result) { first.push_back(result); });
  wait->start(status, std::nullopt, 30, recorder());
  testsupport::pumpUntil([&] { return !results.empty(); });
  pumpFor(0.02);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(results, std::vector<Result>{Result::componentsInitialized});

  results.clear();
  wait->start(status, std::nullopt, 0, recorder());
  wait->stop();
  pumpFor(0.02);
  EXPECT_TRUE(results.empty());
}

// Released during its initial delay or while armed, a wait never calls its block.
TEST_F(MCComponentInitWaitTest, ReleasedWaitsNeverReport) {
  setComponents(true);
  auto delayed = MCComponentInitWait::create();
  delayed->start(status, 0.01, 0.01, recorder());
  auto armed = MCComponentInitWait::create();
  armed->start(status, std::nullopt, 0.01, recorder());
  delayed.reset();
  armed.reset();
  setComponents(false);
  pumpFor(0.05);
  EXPECT_TRUE(results.empty());
}

}  // namespace
