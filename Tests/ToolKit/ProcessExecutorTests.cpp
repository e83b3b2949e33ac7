#include "ToolKit/ProcessExecutor.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Dispatch/Detail/Runtime.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/ManualTimeSource.h"
#include "Tests/Support/TempFolder.h"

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
    testsupport::pumpUntil(
        [&] {
          std::lock_guard<std::mutex> guard(mutex);
          return outcome.has_value();
        },
        60);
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
  std::optional<std::string> text;  // the expected success
  std::optional<Errors> error;      // or the expected failure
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

// A failing case is named by its row, not shown as bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessExecutorOutcomeTest,
    ::testing::Values(
        OutcomeCase{"WritesAbc", "/usr/bin/printf", {"abc"}, "", "abc", std::nullopt},
        // Arguments reach the program as they are: no shell sees them.
        OutcomeCase{
            "ArgumentsAreNotInterpreted", "/usr/bin/printf", {"%s|", "$HOME;", "a b"}, "", "$HOME;|a b|", std::nullopt},
        OutcomeCase{"ExitsWithThree", "@three", {}, "echo ignored; exit 3", std::nullopt, Errors::exitCode{3}},
        OutcomeCase{"False", "/bin/false", {}, "", std::nullopt, Errors::exitCode{1}},
        OutcomeCase{"NoSuchProgram", "/nonexistent/program", {}, "", std::nullopt, Errors::exception{}},
        OutcomeCase{"NotExecutable", "@plain", {}, "", std::nullopt, Errors::exception{}},
        OutcomeCase{"InvalidUtf8GivesEmptyText", "/usr/bin/printf", {"ok\\377\\376"}, "", "", std::nullopt},
        OutcomeCase{
            "FourByteCharacter", "/usr/bin/printf", {"\\360\\237\\230\\200"}, "", "\xF0\x9F\x98\x80", std::nullopt},
        OutcomeCase{"SurrogateGivesEmptyText", "/usr/bin/printf", {"a\\355\\240\\200"}, "", "", std::nullopt},
        OutcomeCase{"OverlongFormGivesEmptyText", "/usr/bin/printf", {"\\340\\200\\257"}, "", "", std::nullopt},
        OutcomeCase{
            "PastTheLastCodePointGivesEmptyText", "/usr/bin/printf", {"\\364\\220\\200\\200"}, "", "", std::nullopt}),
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

// A program that ignores the terminate signal: after the time limit it gets the grace period, then it is
// killed, and the run fails with the signal that ended it.
TEST_F(ProcessExecutorTest, ProgramIgnoringTerminateIsKilledAfterTheGracePeriod) {
  std::string ready = folder / "ready";
  std::string stubborn = folder.script("stubborn", "trap '' TERM; : > '" + ready + "'; exec sleep 60");
  auto clock = std::make_shared<testsupport::ManualTimeSource>();
  std::atomic<bool> done{false};
  std::optional<Outcome> outcome;
  ProcessExecutor::execute(stubborn, {}, 5, queue, clock)->finally([&](Outcome result) {
    outcome.emplace(std::move(result));
    done = true;
  });
  testsupport::pumpUntil([&] { return clock->pendingCount() == 1 && ::access(ready.c_str(), F_OK) == 0; });
  clock->advance(5);
  dispatch::MainLoop::runUntilIdle();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return clock->pendingCount() == 1; }));  // the kill, armed
  EXPECT_FALSE(done.load());
  clock->advance(ProcessExecutor::terminationGracePeriod);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return done.load(); }));
  ASSERT_TRUE(outcome->isFailure());
  EXPECT_EQ(*outcome->ifFailure(), Errors(Errors::exitCode{SIGKILL}));

  // On the real clock the run ends soon after the limit and the grace period, not with the program (which
  // may not have set its trap yet when the limit comes).
  auto started = std::chrono::steady_clock::now();
  Outcome real = run(ProcessExecutor::execute(stubborn, {}, 0.5, queue));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(real == Outcome::failure(Errors::exitCode{SIGKILL}) ||
              real == Outcome::failure(Errors::exitCode{SIGTERM}));
  EXPECT_LT(seconds, 30);
}

// Far more than a pipe holds, in characters of two to four bytes that the reads split anywhere.
TEST_F(ProcessExecutorTest, TenMegabytesOfTextAreReadAndChecked) {
  std::string text;
  while (text.size() < 10'000'000) text += "plain \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E ";
  const std::pair<const char*, std::string> cases[] = {
      {"valid", text},
      {"cut in the last character", text + "\xF0\x9D\x84"},
      {"one bad byte in the middle", text.substr(0, 5'000'001) + "\xFF" + text.substr(5'000'001)},
  };
  for (const auto& [name, contents] : cases) {
    std::string file = folder.write("output", contents);
    Outcome outcome = run(ProcessExecutor::execute("/bin/cat", {file}, 60, queue));
    ASSERT_TRUE(outcome.isSuccess()) << name;
    EXPECT_TRUE(*outcome.ifSuccess() == (contents == text ? text : std::string())) << name;
  }
}

// Many runs at once on a concurrent queue: each gets its own program's output.
TEST_F(ProcessExecutorTest, TwoHundredRunsAtOnce) {
  constexpr int kRuns = 200;
  std::mutex mutex;
  std::vector<std::optional<Outcome>> outcomes(kRuns);
  int finished = 0;
  for (int i = 0; i < kRuns; ++i) {
    ProcessExecutor::execute("/usr/bin/printf", {"%s", std::to_string(i)}, 60, dispatch::DispatchQueue::global())
        ->finally([&, i](Outcome result) {
          std::lock_guard<std::mutex> guard(mutex);
          outcomes[i].emplace(std::move(result));
          ++finished;
        });
  }
  ASSERT_TRUE(testsupport::pumpUntil(
      [&] {
        std::lock_guard<std::mutex> guard(mutex);
        return finished == kRuns;
      },
      120));
  std::lock_guard<std::mutex> guard(mutex);
  for (int i = 0; i < kRuns; ++i) EXPECT_EQ(*outcomes[i], Outcome::success(std::to_string(i))) << i;
}

using ProcessExecutorDeathTest = ProcessExecutorTest;

TEST_F(ProcessExecutorDeathTest, MainQueueStops) {
  EXPECT_DEATH((void)ProcessExecutor::execute("/bin/true", {}, 1, dispatch::DispatchQueue::main()),
               "the main queue cannot wait for a process");
}

// With SIGCHLD ignored the system reaps a program itself. Its status then comes from the process's
// descriptor where the system keeps it there, and the run fails where it cannot be read; a failure is
// never reported as success. In a child process, so that the signal's setting stays in it.
TEST_F(ProcessExecutorDeathTest, IgnoredChildSignalNeverTurnsAFailureIntoSuccess) {
  EXPECT_EXIT(
      {
        ::signal(SIGCHLD, SIG_IGN);
        Outcome failing = run(ProcessExecutor::execute("/bin/false", {}, 30, queue));
        Outcome watched = run(ProcessExecutor::execute("/bin/sleep", {"60"}, 0, queue));
        Outcome passing = run(ProcessExecutor::execute("/usr/bin/printf", {"x"}, 30, queue));
        const Outcome unreadable = Outcome::failure(Errors::exception{});
        bool sound = (failing == Outcome::failure(Errors::exitCode{1}) || failing == unreadable) &&
                     (watched == Outcome::failure(Errors::exitCode{SIGTERM}) || watched == unreadable) &&
                     (passing == Outcome::success("x") || passing == unreadable);
        std::fprintf(stderr, "false: %s, watched: %s, printf: %s\n",
                     failing.isSuccess() ? "success" : failing.ifFailure()->description().c_str(),
                     watched.isSuccess() ? "success" : watched.ifFailure()->description().c_str(),
                     passing.isSuccess() ? "success" : passing.ifFailure()->description().c_str());
        std::_Exit(sound ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
