#include "ToolKit/ProcessExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/Dispatch/Detail/Runtime.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/ToolKit/ManualTimeSource.h"
#include "Tests/ToolKit/TempFolder.h"

namespace {

using toolkit::ProcessExecutor;
using Errors = ProcessExecutor::Errors;
using Outcome = ProcessExecutor::Outcome::ResultType;

class ProcessExecutorTest : public ::testing::Test {
 protected:
  // Runs the promise once and pumps the main loop (where the watchdog runs) until the outcome arrives.
  Outcome run(const std::shared_ptr<ProcessExecutor::Outcome>& promise) {
    std::mutex mutex;
    std::optional<Outcome> outcome;
    promise->finally([&](Outcome result) {
      std::lock_guard<std::mutex> guard(mutex);
      onQueue = queue->isCurrent();
      outcome.emplace(std::move(result));
    });
    testsupport::pumpUntil([&] {
      std::lock_guard<std::mutex> guard(mutex);
      return outcome.has_value();
    }, 60);
    std::lock_guard<std::mutex> guard(mutex);
    return outcome ? *outcome : Outcome::failure(Errors::exception{});
  }

  testsupport::TempFolder folder;
  std::shared_ptr<dispatch::DispatchQueue> queue = dispatch::DispatchQueue::create("runner");
  bool onQueue = false;
};

struct OutcomeCase {
  const char* name;
  std::string executable;  // "@name" is a script of the temporary folder, made from `script`
  std::vector<std::string> arguments;
  std::string script;
  std::optional<std::string> text;   // the expected success
  std::optional<Errors> error;       // or the expected failure
};

class ProcessExecutorOutcomeTest : public ProcessExecutorTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ProcessExecutorOutcomeTest, DeliversOutputOrStatusOnTheQueue) {
  const OutcomeCase& c = GetParam();
  std::string path = c.executable;
  if (!path.empty() && path[0] == '@') {
    path = c.script.empty() ? folder.write(path.substr(1), "not a program") : folder.script(path.substr(1), c.script);
  }
  Outcome outcome = run(ProcessExecutor::execute(path, c.arguments, 30, queue));
  EXPECT_TRUE(onQueue);
  if (c.text) {
    ASSERT_TRUE(outcome.isSuccess()) << outcome.ifFailure()->description();
    EXPECT_EQ(*outcome.ifSuccess(), *c.text);
  } else {
    ASSERT_TRUE(outcome.isFailure());
    EXPECT_EQ(*outcome.ifFailure(), *c.error) << outcome.ifFailure()->description();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessExecutorOutcomeTest,
    ::testing::Values(
        OutcomeCase{"WritesAbc", "/usr/bin/printf", {"abc"}, "", "abc", std::nullopt},
        // Arguments reach the program as they are: no shell sees them.
        OutcomeCase{"ArgumentsAreNotInterpreted", "/usr/bin/printf", {"%s|", "$HOME;", "a b"}, "", "$HOME;|a b|",
                    std::nullopt},
        OutcomeCase{"ExitsWithThree", "@three", {}, "echo ignored; exit 3", std::nullopt, Errors::exitCode{3}},
        OutcomeCase{"False", "/bin/false", {}, "", std::nullopt, Errors::exitCode{1}},
        OutcomeCase{"NoSuchProgram", "/nonexistent/program", {}, "", std::nullopt, Errors::exception{}},
        OutcomeCase{"NotExecutable", "@plain", {}, "", std::nullopt, Errors::exception{}},
        OutcomeCase{"InvalidUtf8GivesEmptyText", "/usr/bin/printf", {"ok\\377\\376"}, "", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// More than a pipe holds: the output is read while the program runs, so it exits normally.
TEST_F(ProcessExecutorTest, ProgramWritingMegabytesFinishesWithAllItsOutput) {
  std::string script = folder.script("big", "head -c 6000000 /dev/zero | tr '\\000' a");
  Outcome outcome = run(ProcessExecutor::execute(script, {}, 60, queue));
  ASSERT_TRUE(outcome.isSuccess()) << outcome.ifFailure()->description();
  EXPECT_EQ(*outcome.ifSuccess(), std::string(6'000'000, 'a'));
}

TEST_F(ProcessExecutorTest, WatchdogTerminatesAtTheTimeLimit) {
  auto clock = std::make_shared<testsupport::ManualTimeSource>();
  std::atomic<bool> done{false};
  std::optional<Outcome> outcome;
  ProcessExecutor::execute("/bin/sleep", {"60"}, 5, queue, clock)->finally([&](Outcome result) {
    outcome.emplace(std::move(result));
    done = true;
  });
  testsupport::pumpUntil([&] { return clock->pendingCount() == 1; });  // launched, watchdog armed
  clock->advance(4.9);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_FALSE(done.load());
  clock->advance(0.1);
  testsupport::pumpUntil([&] { return done.load(); });
  ASSERT_TRUE(outcome && outcome->isFailure());
  EXPECT_EQ(*outcome->ifFailure(), Errors(Errors::exitCode{15}));
}

TEST_F(ProcessExecutorTest, ZeroTimeoutTerminatesAsSoonAsTheMainQueueIsFree) {
  Outcome outcome = run(ProcessExecutor::execute("/bin/sleep", {"60"}, 0, queue));
  ASSERT_TRUE(outcome.isFailure());
  EXPECT_EQ(*outcome.ifFailure(), Errors(Errors::exitCode{15}));
}

// A run that ends before its time limit takes its watchdog off the dispatch timers at once.
TEST_F(ProcessExecutorTest, AFinishedRunLeavesNoWatchdogPending) {
  auto& timers = dispatch::detail::TimerThread::shared();
  std::size_t before = timers.pendingForTesting();
  Outcome outcome = run(ProcessExecutor::execute("/usr/bin/printf", {"x"}, 3600, queue));
  ASSERT_TRUE(outcome.isSuccess());
  EXPECT_LE(timers.pendingForTesting(), before);
}

TEST_F(ProcessExecutorTest, EachRunLaunchesTheProgramAgain) {
  std::string counter = folder / "runs";
  auto promise = ProcessExecutor::execute(folder.script("count", "echo run >> '" + counter + "'"), {}, 30, queue);
  EXPECT_TRUE(run(promise).isSuccess());
  EXPECT_TRUE(run(promise).isSuccess());
  std::ifstream lines(counter);
  int count = 0;
  for (std::string line; std::getline(lines, line);) ++count;
  EXPECT_EQ(count, 2);
}

// An exception out of the completion is caught by the run's guard; the completion is not called again.
TEST_F(ProcessExecutorTest, CompletionThatThrowsIsCalledOnce) {
  std::atomic<int> calls{0};
  ProcessExecutor::execute("/usr/bin/printf", {"x"}, 30, queue)->finally([&](Outcome) {
    ++calls;
    throw std::runtime_error("handler failed");
  });
  testsupport::pumpUntil([&] { return calls.load() > 0; });
  queue->sync([] {});
  EXPECT_EQ(calls.load(), 1);
}

using ProcessExecutorDeathTest = ProcessExecutorTest;

TEST_F(ProcessExecutorDeathTest, MainQueueStops) {
  EXPECT_DEATH((void)ProcessExecutor::execute("/bin/true", {}, 1, dispatch::DispatchQueue::main()),
               "the main queue cannot wait for a process");
}

}  // namespace
