#include "ToolKit/PromiseComposition.h"

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/ManualTimeSource.h"
#include "Tests/Support/SmallStack.h"
#include "ToolKit/Promise.h"

namespace {

using dispatch::DispatchQueue;
using foundation::AnyError;
using foundation::NSError;
using foundation::Unit;
using testsupport::ManualTimeSource;
using toolkit::Promise;
using toolkit::Result;

using IntPromise = Promise<int, NSError>;
using IntResult = Result<int, NSError>;
using Outcomes = std::vector<IntResult>;

NSError failure(int code) { return NSError("test", code); }

std::string describe(const IntResult& result) {
  if (const int* value = result.ifSuccess()) return std::to_string(*value);
  return "e" + std::to_string(result.ifFailure()->code);
}
std::string describe(const Outcomes& outcomes) {
  std::string text;
  for (const IntResult& outcome : outcomes) text += (text.empty() ? "" : ",") + describe(outcome);
  return text;
}
std::string describe(const std::vector<int>& values) {
  std::string text;
  for (int value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
  return text;
}
template <class V>
std::string describe(const Result<V, NSError>& result) {
  if (const V* value = result.ifSuccess()) return "ok:" + describe(*value);
  return "e" + std::to_string(result.ifFailure()->code);
}
std::string describe(const Result<Unit, NSError>& result) { return result.isSuccess() ? "ok" : "failed"; }

// The outcome delivered before `finally` returned, or "pending".
template <class P>
std::string outcomeOf(const std::shared_ptr<P>& promise) {
  std::optional<std::string> outcome;
  promise->finally([&](auto result) { outcome = describe(result); });
  return outcome.value_or("pending");
}

// Outcome captured from any thread.
class Captured {
 public:
  template <class R>
  void set(const R& result) {
    std::lock_guard<std::mutex> guard(mutex_);
    text_ = describe(result);
    ++count_;
  }
  std::optional<std::string> text() {
    std::lock_guard<std::mutex> guard(mutex_);
    return text_;
  }
  int count() {
    std::lock_guard<std::mutex> guard(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
  int count_ = 0;
};

// A promise whose runs wait until the test completes them; counts its runs. Used from the main thread.
class Gate {
 public:
  std::shared_ptr<IntPromise> promise() {
    return IntPromise::async([this](IntPromise::Completion completion) {
      std::lock_guard<std::mutex> guard(mutex_);
      pending_.push_back(std::move(completion));
    });
  }
  std::size_t runs() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
  }
  void complete(std::size_t run, IntResult result) {
    IntPromise::Completion completion;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      completion = pending_.at(run);
    }
    completion(std::move(result));
  }

 private:
  std::mutex mutex_;
  std::vector<IntPromise::Completion> pending_;
};

void runOnSmallStack(const std::function<void()>& body) { testsupport::runOnSmallStack(body, 256 * 1024); }

// An attempt that fails with its number until `successAt`, then succeeds with it.
std::shared_ptr<IntPromise> counting(std::atomic<int>& attempts, int successAt) {
  return IntPromise::sync([&attempts, successAt]() -> int {
    int attempt = ++attempts;
    if (attempt < successAt) throw failure(attempt);
    return attempt;
  });
}

auto retryWhileFailed = [](const IntResult& result) { return result.isFailure(); };

// ----- retry

// The flags reach the queue: a barrier on a concurrent queue waits for the block before it. Without a
// queue the block runs before the call returns.
TEST(OptionalQueueFlagsTest, FlagsReachTheQueueAndAnAbsentQueueRunsAtOnce) {
  bool ran = false;
  toolkit::async(nullptr, dispatch::DispatchWorkItemFlags::barrier, [&] { ran = true; });
  EXPECT_TRUE(ran);

  auto queue = dispatch::DispatchQueue::create("test.flags", dispatch::QoS::default_,
                                               dispatch::DispatchQueue::Attributes::concurrent);
  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<bool> release{false};
  std::atomic<bool> done{false};
  toolkit::async(queue, std::nullopt, [&] {
    while (!release.load()) std::this_thread::yield();
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back("plain");
  });
  toolkit::async(queue, dispatch::DispatchWorkItemFlags::barrier, [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back("barrier");
    }
    done = true;
  });
  release = true;
  testsupport::pumpUntil([&] { return done.load(); });
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(order, (std::vector<std::string>{"plain", "barrier"}));
}

TEST(PromiseRetryTest, WhenFalseMakesOneAttempt) {
  std::atomic<int> attempts{0};
  auto retried = IntPromise::retry(
      counting(attempts, 5), [](const IntResult&) { return false; }, 1.0, 10.0);
  EXPECT_EQ(attempts, 0) << "nothing runs before finally";
  EXPECT_EQ(outcomeOf(retried), "e1");
  EXPECT_EQ(attempts, 1);
}

// Without a positive delay the attempts follow one another at once on the completing thread.
TEST(PromiseRetryTest, NonPositiveDelayRetriesBackToBackOnTheCompletingThread) {
  for (double delay : {0.0, -1.0}) {
    std::atomic<int> attempts{0};
    std::vector<std::thread::id> threads;
    auto attempt = IntPromise::async([&](IntPromise::Completion completion) {
      threads.push_back(std::this_thread::get_id());
      int number = ++attempts;
      completion(number < 3 ? IntResult::failure(failure(number)) : IntResult::success(number));
    });
    EXPECT_EQ(outcomeOf(IntPromise::retry(attempt, retryWhileFailed, delay, std::nullopt)), "3") << delay;
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
  }
}

TEST(PromiseRetryTest, ManySynchronousAttemptsDoNotGrowTheStack) {
  constexpr int kAttempts = 50000;
  std::string outcome;
  runOnSmallStack([&] {
    std::atomic<int> attempts{0};
    outcome = outcomeOf(IntPromise::retry(counting(attempts, kAttempts), retryWhileFailed, 0, std::nullopt));
  });
  EXPECT_EQ(outcome, std::to_string(kAttempts));
}

// Attempts completed later, on another thread, go on from that thread.
TEST(PromiseRetryTest, AsynchronousAttemptsContinueOnTheCompletingThread) {
  std::atomic<int> attempts{0};
  auto attempt = IntPromise::onQueue(DispatchQueue::global(), [&](IntPromise::Completion completion) {
    int number = ++attempts;
    completion(number < 4 ? IntResult::failure(failure(number)) : IntResult::success(number));
  });
  Captured captured;
  IntPromise::retry(attempt, retryWhileFailed, 0, 60.0)->finally([&](IntResult result) { captured.set(result); });
  testsupport::pumpUntil([&] { return captured.count() == 1; });
  EXPECT_EQ(captured.text(), "4");
}

TEST(PromiseRetryTest, PositiveDelayWaitsOnTheGlobalQueueBetweenAttempts) {
  auto time = std::make_shared<ManualTimeSource>();
  std::atomic<int> attempts{0};
  Captured captured;
  IntPromise::retry(counting(attempts, 3), retryWhileFailed, 2.0, std::nullopt, time)->finally([&](IntResult result) {
    captured.set(result);
  });
  EXPECT_EQ(attempts, 1);
  time->advance(1.9);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(attempts, 1);
  time->advance(0.1);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(captured.count(), 0);
  time->advance(2.0);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(captured.text(), "3");
  EXPECT_EQ(captured.count(), 1);
}

// The time-out never cuts an attempt short: the attempt running when it passes is delivered, whatever
// the predicate says.
TEST(PromiseRetryTest, TimeOutShorterThanAnAttemptDeliversTheFirstOutcome) {
  auto time = std::make_shared<ManualTimeSource>();
  Gate gate;
  std::optional<std::string> outcome;
  IntPromise::retry(
      gate.promise(), [](const IntResult&) { return true; }, 0, 1.0, time)
      ->finally([&](IntResult result) { outcome = describe(result); });
  time->advance(5.0);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_FALSE(outcome.has_value()) << "the time-out does not complete the run by itself";
  gate.complete(0, IntResult::failure(failure(7)));
  EXPECT_EQ(outcome, "e7");
  EXPECT_EQ(gate.runs(), 1u);
}

// An attempt already waiting out its delay when the time-out passes still runs, and is the last.
TEST(PromiseRetryTest, AttemptWaitingOutItsDelayAtTheTimeOutIsTheLast) {
  auto time = std::make_shared<ManualTimeSource>();
  std::atomic<int> attempts{0};
  Captured captured;
  IntPromise::retry(counting(attempts, 100), retryWhileFailed, 1.0, 1.5, time)->finally([&](IntResult result) {
    captured.set(result);
  });
  time->advance(1.0);  // second attempt
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  time->advance(0.5);  // the time-out
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(captured.count(), 0);
  time->advance(0.5);  // third attempt, already scheduled
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(captured.text(), "e3");
  EXPECT_EQ(time->pendingCount(), 0u);
}

// Each run has its own time-out: one run's time-out neither stops a later run nor cuts another run short.
TEST(PromiseRetryTest, TimeOutBelongsToItsRun) {
  auto time = std::make_shared<ManualTimeSource>();
  Gate gate;
  auto retried = IntPromise::retry(gate.promise(), retryWhileFailed, 0, 1.0, time);
  std::vector<std::string> outcomes(2);
  retried->finally([&](IntResult result) { outcomes[0] = describe(result); });
  time->advance(1.0);  // the first run's time-out
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  retried->finally([&](IntResult result) { outcomes[1] = describe(result); });

  gate.complete(0, IntResult::failure(failure(1)));
  EXPECT_EQ(outcomes[0], "e1") << "timed out: no further attempt";
  gate.complete(1, IntResult::failure(failure(2)));
  EXPECT_EQ(outcomes[1], "") << "the second run goes on";
  ASSERT_EQ(gate.runs(), 3u);
  gate.complete(2, IntResult::success(3));
  EXPECT_EQ(outcomes[1], "3");
}

TEST(PromiseRetryTest, PromisePredicateDecidesAndItsFailureEndsTheRetries) {
  using Verdict = Promise<bool, AnyError>;
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Verdict>(int attempt)> verdict;
    int attempts;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"true until the third", [](int attempt) { return Verdict::value(attempt < 3); }, 3, "3"},
      {"fails at once", [](int) { return Verdict::error(AnyError(failure(99))); }, 1, "1"},
      {"true, then fails", [](int attempt) { return attempt == 1 ? Verdict::value(true) : Verdict::error(failure(9)); },
       2, "2"},
      {"asynchronous true, then false",
       [](int attempt) {
         return Verdict::onQueue(DispatchQueue::global(), [attempt](Verdict::Completion done) {
           done(Result<bool, AnyError>::success(attempt < 2));
         });
       },
       2, "2"},
  };
  for (const Case& c : cases) {
    std::atomic<int> attempts{0};
    auto attempt = IntPromise::sync([&] { return ++attempts; });
    Captured captured;
    IntPromise::retry(
        attempt, [&](const IntResult& result) { return c.verdict(*result.ifSuccess()); }, 0, std::nullopt)
        ->finally([&](IntResult result) { captured.set(result); });
    testsupport::pumpUntil([&] { return captured.count() == 1; });
    EXPECT_EQ(attempts, c.attempts) << c.name;
    EXPECT_EQ(captured.text(), c.outcome) << c.name;
  }
}

// ----- withParallel

TEST(PromiseParallelTest, EmptyListSucceedsAtOnce) { EXPECT_EQ(outcomeOf(IntPromise::withParallel({})), "ok:"); }

TEST(PromiseParallelTest, StartsEveryPromiseAtOnceAndCollectsOutcomesInCompletionOrder) {
  Gate a, b, c;
  std::optional<std::string> outcome;
  IntPromise::withParallel({a.promise(), b.promise(), c.promise()})->finally([&](auto result) {
    outcome = describe(result);
  });
  EXPECT_EQ(a.runs() + b.runs() + c.runs(), 3u) << "no promise waits for another";
  c.complete(0, IntResult::success(3));
  b.complete(0, IntResult::failure(failure(2)));
  EXPECT_FALSE(outcome.has_value());
  a.complete(0, IntResult::success(1));
  EXPECT_EQ(outcome, "ok:3,e2,1");
}

// Outcomes arriving on many threads at once complete the run exactly once, with every outcome.
TEST(PromiseParallelTest, ConcurrentOutcomesCompleteOnce) {
  std::vector<std::shared_ptr<IntPromise>> promises;
  for (int i = 0; i < 32; ++i) {
    promises.push_back(IntPromise::onQueue(
        DispatchQueue::global(), [i](IntPromise::Completion completion) { completion(IntResult::success(i)); }));
  }
  std::atomic<int> calls{0};
  std::atomic<std::size_t> size{0};
  IntPromise::withParallel(promises)->finally([&](Result<Outcomes, NSError> result) {
    size = result.ifSuccess()->size();
    ++calls;
  });
  testsupport::pumpUntil([&] { return calls == 1; });
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(calls, 1);
}

// ----- withSequence, chain, chainFail

TEST(PromiseSequenceTest, RunsOneAfterAnotherAndNeverFails) {
  Gate a, b, c;
  std::optional<std::string> outcome;
  IntPromise::withSequence({a.promise(), b.promise(), c.promise()})->finally([&](auto result) {
    outcome = describe(result);
  });
  EXPECT_EQ(a.runs() + b.runs() + c.runs(), 1u);
  a.complete(0, IntResult::success(1));
  EXPECT_EQ(b.runs(), 1u);
  EXPECT_EQ(c.runs(), 0u);
  b.complete(0, IntResult::failure(failure(2)));
  EXPECT_EQ(c.runs(), 1u) << "a failure does not stop the sequence";
  c.complete(0, IntResult::success(3));
  EXPECT_EQ(outcome, "ok:1,e2,3");
  EXPECT_EQ(outcomeOf(IntPromise::withSequence({})), "ok:");
}

TEST(PromiseSequenceTest, ChainStopsAtTheFirstFailure) {
  int thirdRuns = 0;
  auto third = IntPromise::sync([&] { return ++thirdRuns; });
  EXPECT_EQ(outcomeOf(IntPromise::chain({IntPromise::value(1), IntPromise::error(failure(2)), third})), "e2");
  EXPECT_EQ(thirdRuns, 0);
  EXPECT_EQ(outcomeOf(IntPromise::chain({IntPromise::value(1), IntPromise::value(2), third})), "ok:1,2,1");
  EXPECT_EQ(outcomeOf(IntPromise::chain({})), "ok:");
}

TEST(PromiseSequenceTest, ChainFailStopsAtTheFirstSuccess) {
  int thirdRuns = 0;
  auto third = IntPromise::sync([&]() -> int {
    ++thirdRuns;
    throw failure(3);
  });
  EXPECT_EQ(outcomeOf(IntPromise::chainFail(failure(0), {IntPromise::error(failure(1)), IntPromise::value(5), third})),
            "5");
  EXPECT_EQ(thirdRuns, 0);
  EXPECT_EQ(outcomeOf(IntPromise::chainFail(failure(0), {IntPromise::error(failure(1)), third})), "e3");
  EXPECT_EQ(outcomeOf(IntPromise::chainFail(failure(42), {})), "e42");
}

TEST(PromiseSequenceTest, LongSequencesOfSynchronousPromisesDoNotGrowTheStack) {
  constexpr int kLength = 20000;
  std::vector<std::shared_ptr<IntPromise>> promises;
  for (int i = 0; i < kLength; ++i) promises.push_back(IntPromise::value(i));
  std::size_t outcomes = 0;
  std::size_t values = 0;
  runOnSmallStack([&] {
    IntPromise::withSequence(promises)->finally([&](auto result) { outcomes = result.ifSuccess()->size(); });
    IntPromise::chain(promises)->finally([&](auto result) { values = result.ifSuccess()->size(); });
  });
  EXPECT_EQ(outcomes, std::size_t{kLength});
  EXPECT_EQ(values, std::size_t{kLength});
}

// ----- delay and bad arguments

TEST(PromiseDelayTest, EachRunSucceedsAfterTheDelay) {
  using UnitPromise = Promise<Unit, NSError>;
  auto time = std::make_shared<ManualTimeSource>();
  auto delayed = UnitPromise::delay(2.0, time);
  Captured captured;
  delayed->finally([&](Result<Unit, NSError> result) { captured.set(result); });
  time->advance(1.5);
  delayed->finally([&](Result<Unit, NSError> result) { captured.set(result); });
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(captured.count(), 0);
  time->advance(0.5);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(captured.count(), 1) << "the second run waits from its own start";
  time->advance(1.5);
  ASSERT_TRUE(time->waitForBackgroundBlocks());
  EXPECT_EQ(captured.count(), 2);
  EXPECT_EQ(captured.text(), "ok");
}

TEST(PromiseCompositionDeathTest, NullPromisesStopTheProcess) {
  const std::vector<std::shared_ptr<IntPromise>> withNull = {IntPromise::value(1), nullptr};
  EXPECT_DEATH((void)IntPromise::retry(nullptr, retryWhileFailed, 0, std::nullopt), "needs promises, not null");
  EXPECT_DEATH((void)IntPromise::withParallel(withNull), "Promise::withParallel needs promises, not null");
  EXPECT_DEATH((void)IntPromise::withSequence(withNull), "Promise::withSequence needs promises, not null");
  EXPECT_DEATH((void)IntPromise::chain(withNull), "Promise::chain needs promises, not null");
  EXPECT_DEATH((void)IntPromise::chainFail(failure(0), withNull), "Promise::chainFail needs promises, not null");
}

}  // namespace
