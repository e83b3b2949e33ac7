/*
 * Exercises toolkit promises end to end: a chain is built from a constructor and combinators,
 * started with `finally` or `run`, and the delivered Result is turned into short text by
 * `describe` for comparison. Chains that settle synchronously go through `outcomeOf`, which reads
 * the outcome as soon as `finally` returns. Chains that hop queues are awaited by pumping the main
 * loop when their outcome arrives on the main queue, and with `Latch` when it arrives on a worker
 * thread. Locals are captured by reference throughout, so a test has to wait for its last callback
 * before it leaves their scope. The later tests cover stack depth, the block cache, exceptions
 * from handlers, and misuse that ends the process.
 */
#include "ToolKit/Promise.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/SmallStack.h"

namespace {

using dispatch::DispatchQueue;
using foundation::AnyError;
using foundation::NSError;
using foundation::Unit;
using toolkit::Promise;
using toolkit::Result;

using IntPromise = Promise<int, NSError>;
using IntResult = Result<int, NSError>;
using AnyIntPromise = Promise<int, AnyError>;

// An error type other than NSError, to check failure-type conversions.
class TestError : public foundation::ErrorBase<TestError> {
 public:
  explicit TestError(int code) : code(code) {}
  std::string description() const override { return "TestError " + std::to_string(code); }
  int code;
};

// The prefixes keep outcomes apart: "err:" marks an NSError and "test:" a TestError, so a
// comparison also checks which failure type came through. These overloads stand before the
// templates below because argument-dependent lookup would not find them later for types such as
// int or std::string.
std::string describe(const NSError& error) { return "err:" + error.domain + ":" + std::to_string(error.code); }
std::string describe(const TestError& error) { return "test:" + std::to_string(error.code); }
std::string describe(int value) { return std::to_string(value); }
std::string describe(Unit) { return "unit"; }
std::string describe(const std::string& value) { return value; }
template <class T>
std::string describe(const std::optional<T>& value) {
  return value ? "some(" + describe(*value) + ")" : "none";
}
// A success gets the prefix "ok:", a failure just the text of its error. With an optional inside,
// the calls nest: a success holding optional 5 reads "ok:some(5)".
template <class V, class F>
std::string describe(const Result<V, F>& result) {
  if (const V* value = result.ifSuccess()) return "ok:" + describe(*value);
  return describe(*result.ifFailure());
}

// Runs `promise` with `finally` and answers the outcome it delivered before `finally` returned.
template <class P>
std::string outcomeOf(const std::shared_ptr<P>& promise) {
  // The handler writes to this local, so the helper suits only promises that settle before
  // `finally` returns; a later delivery would write to a dead variable. If a promise delivers
  // twice, the last outcome wins.
  std::optional<std::string> outcome;
  promise->finally([&](auto result) { outcome = describe(result); });
  return outcome.value_or("pending");
}

// Waits, without sleeping, until `predicate` holds on a thread other than the main one.
class Latch {
 public:
  // Notifying while the lock is held keeps a waiter from returning, and destroying the latch,
  // while notify_all is still using the condition variable.
  void signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    condition_.notify_all();
  }
  // Answers true once at least `count` signals have arrived in the latch's lifetime, and false
  // when the deadline passes first. The predicate is checked before blocking, so signals sent
  // before the call are not lost.
  bool waitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return condition_.wait_for(lock, std::chrono::duration<double>(testsupport::kDeadlineSeconds),
                               [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  int count_ = 0;
};

// 512 * 1024 is 524,288, which spread over 10,000 links leaves about 52 bytes for each: too little
// if every link needed its own nested call frames.
void runOnSmallStack(const std::function<void()>& body) { testsupport::runOnSmallStack(body, 512 * 1024); }

// The block's result depends on how often it has run, which makes a rerun visible: the first run
// gives 1 * 10 + 1 = 11, the second 2 * 10 + 1 = 21. A remembered outcome would read "ok:11" both
// times.
TEST(PromiseTest, NothingRunsBeforeFinallyAndEveryFinallyRerunsTheChain) {
  int blockRuns = 0;
  int mapRuns = 0;
  auto promise = IntPromise::async([&](IntPromise::Completion completion) {
                   ++blockRuns;
                   completion(IntResult::success(blockRuns * 10));
                 })->thenMap([&](int value) {
    ++mapRuns;
    return value + 1;
  });
  EXPECT_EQ(blockRuns, 0);
  EXPECT_EQ(mapRuns, 0);

  EXPECT_EQ(outcomeOf(promise), "ok:11");
  EXPECT_EQ(outcomeOf(promise), "ok:21");
  // Without a handler the chain still runs in full, which brings both counters to 3.
  promise->finally();
  EXPECT_EQ(blockRuns, 3);
  EXPECT_EQ(mapRuns, 3);
}

// Synchronous settling is checked through `outcomeOf`: had a constructor deferred its work, the
// text would be "pending" instead of the expected outcome.
TEST(PromiseTest, ConstructorsSettleSynchronouslyOnTheRunningThread) {
  struct Case {
    const char* name;
    std::shared_ptr<IntPromise> promise;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"value", IntPromise::value(3), "ok:3"},
      {"error", IntPromise::error(NSError("E", 4)), "err:E:4"},
      {"sync value", IntPromise::sync([] { return 5; }), "ok:5"},
      {"sync throw", IntPromise::sync([]() -> int { throw NSError("S", 6); }), "err:S:6"},
      {"async", IntPromise::async([](auto completion) { completion(IntResult::success(7)); }), "ok:7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcomeOf(c.promise), c.expected) << c.name;
  }
  // A block that returns nothing fulfils the promise with Unit.
  EXPECT_EQ(outcomeOf(Promise<Unit, NSError>::sync([] {})), "ok:unit");
}

// The value is settled from the start, yet the handler has to wait for the main queue. Plain bools
// are enough here, since the handler runs on the same thread that pumps and reads them.
TEST(PromiseTest, FinallyWithAQueueCallsTheHandlerAfterReturningOnThatQueue) {
  bool called = false;
  bool onMain = false;
  IntPromise::value(1)->finally(DispatchQueue::main(), [&](IntResult result) {
    called = true;
    onMain = dispatch::isMainThread() && DispatchQueue::main()->isCurrent();
    EXPECT_EQ(describe(result), "ok:1");
  });
  // Nothing has pumped the main loop yet, so a handler that had already run must have been called
  // directly from `finally`.
  EXPECT_FALSE(called);
  ASSERT_TRUE(testsupport::pumpUntil([&] { return called; }));
  EXPECT_TRUE(onMain);
}

// The run is kept alive by its pending callbacks, not by the caller's reference.
TEST(PromiseTest, DroppingThePromiseAfterFinallyDoesNotStopTheRun) {
  auto queue = DispatchQueue::create("promise.drop");
  std::weak_ptr<IntPromise> weak;
  std::optional<std::string> outcome;
  {
    auto promise = IntPromise::onQueue(queue, [](auto completion) {
                     completion(IntResult::success(2));
                   })->thenMap([](int value) { return value * 2; });
    // Watches the promise returned by `thenMap`, the last link, whose only strong reference in
    // this test ends with the block.
    weak = promise;
    promise->finally(DispatchQueue::main(), [&](IntResult result) { outcome = describe(result); });
  }
  ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, "ok:4");
  // Being kept alive must not become a leak: once the outcome is delivered, the run has to let go
  // of the promise. Pumping allows for references that are released slightly after the handler was
  // called.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return weak.expired(); }));
}

// `finally` is called from a work item on the very queue the promise uses. The block has to line
// up behind that item instead of running inline, so "finally returned" is recorded first.
TEST(PromiseTest, OnQueueBlockRunsAfterTheSubmittingWorkItemReturns) {
  auto queue = DispatchQueue::create("promise.onqueue");
  std::mutex mutex;
  std::vector<std::string> events;
  auto record = [&](std::string event) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(event));
  };
  Latch done;
  auto promise = IntPromise::onQueue(queue, [&](auto completion) {
    record(queue->isCurrent() ? "block on queue" : "block elsewhere");
    completion(IntResult::success(1));
  });
  queue->async([&] {
    promise->finally([&](IntResult) {
      // Recorded before the signal, so the event is in the list by the time the waiting test reads
      // it.
      record("handler");
      done.signal();
    });
    record("finally returned");
  });
  ASSERT_TRUE(done.waitFor(1));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(events, (std::vector<std::string>{"finally returned", "block on queue", "handler"}));
}

// Each combinator on a succeeding and on a failing source: the outcome and whether its callback ran.
TEST(PromiseTest, CombinatorsHandleTheirCaseAndPassTheOtherOn) {
  using Build = std::function<std::string(const std::shared_ptr<IntPromise>&, int& calls)>;
  // One row describes a combinator completely: `build` attaches it to a source, runs the chain and
  // counts the callback's calls in `calls`. The counts matter as much as the texts, because a
  // callback that ran for the wrong case could still leave the right outcome.
  struct Case {
    const char* name;
    Build build;
    std::string onSuccess;  // source fulfilled with 2
    std::string onFailure;  // source failed with NSError("D", 7)
    int callsOnSuccess;
    int callsOnFailure;
  };
  const std::vector<Case> cases = {
      {"then",
       [](auto source, int& calls) {
         // The promise returned by the callback is run and its value delivered: 2 * 10 gives
         // "ok:20". A failing source passes by with its own error and no call.
         return outcomeOf(source->then([&](int value) {
           ++calls;
           return IntPromise::value(value * 10);
         }));
       },
       "ok:20", "err:D:7", 1, 0},
      {"then to a failure",
       [](auto source, int& calls) {
         return outcomeOf(source->then([&](int) {
           ++calls;
           // The value type may change from int to std::string, while the failure type stays that
           // of the source.
           return Promise<std::string, NSError>::error(NSError("T", 1));
         }));
       },
       "err:T:1", "err:D:7", 1, 0},
      {"then throwing its failure type",
       [](auto source, int& calls) {
         // The return type is spelled out because the body only throws; the lambda would otherwise
         // be deduced to return void.
         return outcomeOf(source->then([&](int) -> std::shared_ptr<IntPromise> {
           ++calls;
           throw NSError("X", 2);
         }));
       },
       "err:X:2", "err:D:7", 1, 0},
      {"otherwise",
       [](auto source, int& calls) {
         // The mirror image of `then`: the callback sees only failures and may change the failure
         // type. Code 7 + 90 gives "ok:97", while the value 2 passes through although the result
         // now fails with TestError.
         return outcomeOf(source->otherwise([&](const NSError& error) {
           ++calls;
           return Promise<int, TestError>::value(static_cast<int>(error.code) + 90);
         }));
       },
       "ok:2", "ok:97", 0, 1},
      {"otherwise to a failure",
       [](auto source, int& calls) {
         return outcomeOf(source->otherwise([&](NSError) {
           ++calls;
           return Promise<int, TestError>::error(TestError(5));
         }));
       },
       "ok:2", "test:5", 0, 1},
      {"anyway",
       [](auto source, int& calls) {
         // Runs in both cases, so both the value type and the failure type can be replaced.
         return outcomeOf(source->anyway([&](const IntResult& result) {
           ++calls;
           return Promise<std::string, TestError>::value(result.ifSuccess() ? "was ok" : "was failed");
         }));
       },
       "ok:was ok", "ok:was failed", 1, 1},
      {"thenMap",
       [](auto source, int& calls) {
         return outcomeOf(source->thenMap([&](int value) {
           ++calls;
           return value + 1;
         }));
       },
       "ok:3", "err:D:7", 1, 0},
      {"thenMap throwing",
       [](auto source, int& calls) {
         // Throwing the promise's failure type counts as failing the step, so the error arrives as
         // "err:M:3" rather than leaving `finally` as an exception.
         return outcomeOf(source->thenMap([&](int) -> int {
           ++calls;
           throw NSError("M", 3);
         }));
       },
       "err:M:3", "err:D:7", 1, 0},
      {"thenMap to nothing", [](auto source, int& calls) { return outcomeOf(source->thenMap([&](int) { ++calls; })); },
       "ok:unit", "err:D:7", 1, 0},
      {"otherwiseMapError",
       [](auto source, int& calls) {
         return outcomeOf(source->otherwiseMapError([&](const NSError& error) {
           ++calls;
           return TestError(static_cast<int>(error.code));
         }));
       },
       "ok:2", "test:7", 0, 1},
      {"anywayMap",
       [](auto source, int& calls) {
         // The callback returns a whole Result, so it can swap the cases: here the success becomes
         // a failure and the failure a success.
         return outcomeOf(source->anywayMap([&](const IntResult& result) {
           ++calls;
           return result.ifSuccess() ? Result<std::string, TestError>::failure(TestError(1))
                                     : Result<std::string, TestError>::success("recovered");
         }));
       },
       "test:1", "ok:recovered", 1, 1},
      {"recover with a value",
       [](auto source, int& calls) {
         // With a plain optional the value type stays int: a value replaces the failure, and an
         // empty optional, as in the next row, keeps the original error.
         return outcomeOf(source->recover([&](const NSError&) {
           ++calls;
           return std::optional<int>(42);
         }));
       },
       "ok:2", "ok:42", 0, 1},
      {"recover with none",
       [](auto source, int& calls) {
         return outcomeOf(source->recover([&](const NSError&) {
           ++calls;
           return std::optional<int>();
         }));
       },
       "ok:2", "err:D:7", 0, 1},
      {"recover flag true, none",
       [](auto source, int& calls) {
         // With a pair the flag alone decides whether the failure is recovered, and the value type
         // becomes optional<int>. That is why an untouched success reads "some(2)", and why none
         // can be a successful outcome of its own.
         return outcomeOf(source->recover([&](const NSError&) {
           ++calls;
           return std::pair(true, std::optional<int>());
         }));
       },
       "ok:some(2)", "ok:none", 0, 1},
      {"recover flag true, value",
       [](auto source, int& calls) {
         return outcomeOf(source->recover([&](const NSError&) {
           ++calls;
           return std::pair(true, std::optional<int>(5));
         }));
       },
       "ok:some(2)", "ok:some(5)", 0, 1},
      {"recover flag false",
       [](auto source, int& calls) {
         return outcomeOf(source->recover([&](const NSError&) {
           ++calls;
           // The flag is false, so the 5 is ignored and the source's error stands.
           return std::pair(false, std::optional<int>(5));
         }));
       },
       "ok:some(2)", "err:D:7", 0, 1},
  };
  for (const Case& c : cases) {
    // Reset before each build, so that the second count does not include the calls of the first.
    int calls = 0;
    EXPECT_EQ(c.build(IntPromise::value(2), calls), c.onSuccess) << c.name;
    EXPECT_EQ(calls, c.callsOnSuccess) << c.name;
    calls = 0;
    EXPECT_EQ(c.build(IntPromise::error(NSError("D", 7)), calls), c.onFailure) << c.name;
    EXPECT_EQ(calls, c.callsOnFailure) << c.name;
  }
}

// `thenMap` treats a returned promise as an ordinary value, where `then` would run it and deliver
// its outcome. The consumer therefore receives the very same object, and its block has not run.
TEST(PromiseTest, ThenMapReturningAPromiseKeepsItUnrun) {
  int innerRuns = 0;
  auto inner = IntPromise::async([&](auto completion) {
    ++innerRuns;
    completion(IntResult::success(8));
  });
  std::shared_ptr<IntPromise> delivered;
  IntPromise::value(1)->thenMap([&](int) { return inner; })->finally([&](auto result) {
    if (auto* value = result.ifSuccess()) delivered = *value;
  });
  EXPECT_EQ(delivered, inner);
  EXPECT_EQ(innerRuns, 0);
}

TEST(PromiseTest, EmptyValuePromisesTakeCallbacksWithoutArguments) {
  auto promise = Promise<Unit, NSError>::value()->then([] { return Promise<Unit, NSError>::value(); })->thenMap([] {
    return 4;
  });
  EXPECT_EQ(outcomeOf(promise), "ok:4");
}

// The source settles on the test's thread, and naming the queue once moves the rest of the chain:
// the next step and the handler name none, yet run there too. The flags are atomic because the
// queue's thread writes them and this one reads them.
TEST(PromiseTest, CombinatorsOnAQueueRunTheirCallbackThereAndContinueThere) {
  auto queue = DispatchQueue::create("promise.hop");
  std::atomic<bool> callbackOnQueue{false};
  std::atomic<bool> nextOnQueue{false};
  std::atomic<bool> handlerOnQueue{false};
  Latch done;
  IntPromise::value(1)
      ->thenMap(queue,
                [&](int value) {
                  callbackOnQueue = queue->isCurrent() && DispatchQueue::current() == queue;
                  return value + 1;
                })
      ->thenMap([&](int value) {
        nextOnQueue = queue->isCurrent();
        return value;
      })
      ->finally([&](IntResult result) {
        handlerOnQueue = queue->isCurrent();
        EXPECT_EQ(describe(result), "ok:2");
        // Signalled last: once `waitFor` returns, the test may end and destroy the flags and the
        // latch captured here.
        done.signal();
      });
  ASSERT_TRUE(done.waitFor(1));
  EXPECT_TRUE(callbackOnQueue);
  EXPECT_TRUE(nextOnQueue);
  EXPECT_TRUE(handlerOnQueue);
}

// A failure skips `then(queue, f)` without touching its queue: it arrives on the thread that produced it.
TEST(PromiseTest, SkippedContinuationsNeverTouchTheirQueue) {
  // The main loop is not pumped in this test. If the failure went through either main-queue step,
  // it would still be waiting and `handled` would be false at the check.
  bool handled = false;
  bool callbackRan = false;
  IntPromise::error(NSError("F", 1))
      ->then(DispatchQueue::main(),
             [&](int) {
               callbackRan = true;
               return IntPromise::value(0);
             })
      ->thenMap(DispatchQueue::main(),
                [&](int value) {
                  callbackRan = true;
                  return value;
                })
      ->finally([&](IntResult result) {
        handled = true;
        EXPECT_EQ(describe(result), "err:F:1");
      });
  EXPECT_TRUE(handled);  // synchronously, before finally returned
  EXPECT_FALSE(callbackRan);
}

TEST(PromiseTest, MainQueueContinuationRunsOnTheMainThread) {
  bool onMain = false;
  std::optional<std::string> outcome;
  // The block settles on a worker, `thenMap` moves to the main queue, and the handler follows it
  // there. `outcome` is thus written and read on the main thread and needs no lock.
  IntPromise::onQueue(DispatchQueue::global(), [](auto completion) { completion(IntResult::success(6)); })
      ->thenMap(DispatchQueue::main(),
                [&](int value) {
                  onMain = dispatch::isMainThread();
                  return value * 7;
                })
      ->finally([&](IntResult result) { outcome = describe(result); });
  ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(*outcome, "ok:42");
}

// `then(q, f)` whose callback returns a promise on another queue: the callback runs on q, the
// returned block on its own queue, and the consumer without a queue receives the outcome there.
TEST(PromiseTest, ThenOnAQueueReturningAPromiseOnAnotherQueue) {
  auto first = DispatchQueue::create("promise.first");
  auto second = DispatchQueue::create("promise.second");
  std::atomic<bool> callbackOnFirst{false};
  std::atomic<bool> blockOnSecond{false};
  std::atomic<bool> handlerOnSecond{false};
  Latch done;
  IntPromise::value(1)
      ->then(first,
             [&](int value) {
               callbackOnFirst = first->isCurrent();
               // `value` is copied because the callback's parameter is gone by the time the block
               // runs on `second`; the queues and flags outlive the wait and can be captured by
               // reference.
               return IntPromise::onQueue(second, [&, value](auto completion) {
                 blockOnSecond = second->isCurrent();
                 completion(IntResult::success(value + 1));
               });
             })
      ->finally([&](IntResult result) {
        handlerOnSecond = second->isCurrent();
        EXPECT_EQ(describe(result), "ok:2");
        done.signal();
      });
  ASSERT_TRUE(done.waitFor(1));
  EXPECT_TRUE(callbackOnFirst);
  EXPECT_TRUE(blockOnSecond);
  EXPECT_TRUE(handlerOnSecond);
}

// `anywayMap` has a callback for both cases, so there is no outcome that could skip the queue as a
// failure skips `then`.
TEST(PromiseTest, AnywayMapWithAQueueAlwaysGoesThroughIt) {
  bool called = false;
  auto promise = IntPromise::value(1)->anywayMap(DispatchQueue::main(), [&](IntResult result) {
    called = true;
    EXPECT_TRUE(dispatch::isMainThread());
    return result;
  });
  std::optional<std::string> outcome;
  promise->finally([&](IntResult result) { outcome = describe(result); });
  EXPECT_FALSE(called);  // the source settled synchronously, yet the callback waits for the queue
  ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, "ok:1");
}

// Completions are not counted or merged; each one travels down the chain separately. The first
// goes through `thenMap` and becomes 2, the second is a failure and skips it, and both arrive in
// the order in which they were made.
TEST(PromiseTest, ABlockThatCompletesTwiceDeliversTwice) {
  std::vector<std::string> outcomes;
  IntPromise::async([](auto completion) {
    completion(IntResult::success(1));
    completion(IntResult::failure(NSError("T", 2)));
  })->thenMap([](int value) {
      return value + 1;
    })->finally([&](IntResult result) { outcomes.push_back(describe(result)); });
  EXPECT_EQ(outcomes, (std::vector<std::string>{"ok:2", "err:T:2"}));
}

// One shared promise is started from many work items at once. Each run carries its own value, (1 +
// 1) * 2 = 4, so 64 runs add up to 256; a value leaking between runs would change the sum or lose
// a signal.
TEST(PromiseTest, ConcurrentRunsOfOnePromiseDoNotInteract) {
  constexpr int kRuns = 64;
  std::atomic<int> sum{0};
  Latch done;
  auto promise = IntPromise::onQueue(DispatchQueue::global(), [](auto completion) {
                   completion(IntResult::success(1));
                 })->thenMap([](int value) {
                     return value + 1;
                   })->then([](int value) { return IntPromise::value(value * 2); });
  for (int i = 0; i < kRuns; ++i) {
    DispatchQueue::global()->async([&, promise] {
      promise->finally([&](IntResult result) {
        if (const int* value = result.ifSuccess()) sum += *value;
        // Comes after the addition, so that when all 64 signals have been counted the sum is
        // complete.
        done.signal();
      });
    });
  }
  ASSERT_TRUE(done.waitFor(kRuns));
  EXPECT_EQ(sum.load(), 4 * kRuns);
}

// Chains of synchronous steps run in a loop, not in nested calls: 10,000 links fit a small stack.
TEST(PromiseTest, LongSynchronousChainsDoNotExhaustTheStack) {
  constexpr int kLinks = 10000;
  // The chains are built, run and destroyed inside this body. Each link keeps the one before it
  // alive, so releasing the last reference tears down 10,000 links, which has to fit the small
  // stack as well.
  runOnSmallStack([&] {
    std::shared_ptr<IntPromise> mapped = IntPromise::value(0);
    for (int i = 0; i < kLinks; ++i) mapped = mapped->thenMap([](int value) { return value + 1; });
    EXPECT_EQ(outcomeOf(mapped), "ok:10000");

    std::shared_ptr<IntPromise> chained = IntPromise::value(0);
    for (int i = 0; i < kLinks; ++i) {
      chained = chained->then([](int value) { return IntPromise::value(value + 1); });
    }
    EXPECT_EQ(outcomeOf(chained), "ok:10000");

    // A failure travelling through every link, and a chain nested in a callback of another run.
    std::shared_ptr<IntPromise> failing = IntPromise::error(NSError("L", 1));
    for (int i = 0; i < kLinks; ++i) failing = failing->thenMap([](int value) { return value + 1; });
    // `outcomeOf` runs the failing chain inside a step of `outer`. Its text becomes the value of
    // the outer promise, hence the success although the inner chain failed.
    auto outer = IntPromise::value(0)->thenMap([&](int) { return outcomeOf(failing); });
    std::optional<std::string> nested;
    outer->finally([&](auto result) { nested = *result.ifSuccess(); });
    EXPECT_EQ(nested, "err:L:1");
  });
}

// The thread's block cache grows to serve a long chain again and again, and gives the surplus back once
// the thread goes on with short chains.
TEST(PromiseTest, TheBlockCacheOfALongChainIsGivenBackAfterIt) {
  if (!toolkit::detail::kPoolEnabled) GTEST_SKIP() << "the cache is off under the sanitizers";
  // The cache belongs to a thread, so a new one keeps blocks cached by other tests out of the
  // measurement. Joining at once also makes sure the checks have finished before the test ends.
  std::thread([] {
    auto chain = [](int links) {
      std::shared_ptr<IntPromise> mapped = IntPromise::value(0);
      for (int i = 0; i < links; ++i) mapped = mapped->thenMap([](int value) { return value + 1; });
      return outcomeOf(mapped);
    };
    // The sizes 1 to 4 add up to 10 granules, so the bound is the room taken by kPoolMaxCached
    // blocks of each of these four sizes.
    constexpr std::size_t kSmallCache = toolkit::detail::kPoolMaxCached * toolkit::detail::kPoolGranule *
                                        (1 + 2 + 3 + 4);
    EXPECT_EQ(chain(5000), "ok:5000");
    EXPECT_EQ(chain(5000), "ok:5000");
    EXPECT_GT(toolkit::detail::poolCachedBytes(), kSmallCache);  // kept for the next long chain
    // The surplus is not checked straight after the long chain but after two short ones, which
    // give the cache the chance to shrink.
    EXPECT_EQ(chain(10), "ok:10");
    EXPECT_EQ(chain(10), "ok:10");
    EXPECT_LE(toolkit::detail::poolCachedBytes(), kSmallCache);
  }).join();
}

// Promises built out of promises run the inner ones with `run`: a sequence of 10,000 nested runs, each
// started from the completion of the one before, stays flat as well.
TEST(PromiseTest, LongSequencesOfNestedRunsDoNotExhaustTheStack) {
  constexpr int kSteps = 10000;
  runOnSmallStack([&] {
    // One promise shared by all steps and run 10,000 times; each run gives 1.
    auto increment = IntPromise::sync([] { return 1; });
    std::shared_ptr<IntPromise> sequence = IntPromise::value(0);
    for (int i = 0; i < kSteps; ++i) {
      sequence = sequence->then([increment](int sum) {
        // The block may return before the inner run completes, so the completion and the sum are
        // captured by value. With a sum of 0 the first step completes with 0 + 1, the next with 1
        // + 1, and so on up to 10,000.
        return IntPromise::async([increment, sum](IntPromise::Completion completion) {
          increment->run(IntPromise::Completion(
              [completion, sum](IntResult result) { completion(IntResult::success(sum + *result.ifSuccess())); }));
        });
      });
    }
    EXPECT_EQ(outcomeOf(sequence), "ok:10000");
  });
}

// A chain that settles on a worker thread continues there; its length does not matter either.
TEST(PromiseTest, LongChainSettlingOnAQueueCompletes) {
  constexpr int kLinks = 10000;
  auto queue = DispatchQueue::create("promise.long");
  // Only the source names a queue; the 10,000 links follow on its worker thread, and the handler
  // alone moves to the main queue, where `outcome` is read.
  std::shared_ptr<IntPromise> promise = IntPromise::onQueue(queue,
                                                            [](auto completion) { completion(IntResult::success(0)); });
  for (int i = 0; i < kLinks; ++i) promise = promise->thenMap([](int value) { return value + 1; });
  std::optional<std::string> outcome;
  promise->finally(DispatchQueue::main(), [&](IntResult result) { outcome = describe(result); });
  ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, "ok:10000");
}

// A `finally` called inside a callback completes its synchronous work before it returns, so locals of
// the callback may be captured by reference.
TEST(PromiseTest, NestedFinallyIsSynchronous) {
  std::shared_ptr<IntPromise> deep = IntPromise::value(0);
  for (int i = 0; i < 200; ++i) deep = deep->thenMap([](int value) { return value + 1; });
  std::optional<std::string> seen;
  IntPromise::value(0)
      ->thenMap([&](int) {
        // The outer run is still in progress here. If the nested `finally` merely left its work to
        // the outer loop, `local` would be empty when it is copied into `seen`, and the handler
        // would later write to a dead variable.
        std::optional<std::string> local;
        deep->finally([&](IntResult result) { local = describe(result); });
        seen = local;
        return 0;
      })
      ->finally();
  EXPECT_EQ(seen, "ok:200");
}

// An exception thrown further down the chain (here by the consumer's handler) passes up to the caller;
// it is not taken as the failure of the step that delivered the outcome.
TEST(PromiseTest, ThrowsFromDownTheChainAreNotTheStepsFailure) {
  // Each promise settles with 1 through a different kind of step that catches its callback's
  // exceptions, so the same checks fit all of them.
  struct Case {
    const char* name;
    std::shared_ptr<IntPromise> promise;
  };
  const std::vector<Case> cases = {
      {"sync", IntPromise::sync([] { return 1; })},
      {"thenMap", IntPromise::value(0)->thenMap([](int value) { return value + 1; })},
      {"then", IntPromise::value(0)->then([](int value) { return IntPromise::value(value + 1); })},
      {"recover", IntPromise::error(NSError("R", 1))->recover([](const NSError&) { return std::optional<int>(1); })},
  };
  for (const Case& c : cases) {
    int calls = 0;
    // The handler throws NSError, the chain's own failure type. A step that wrapped its delivery
    // in the same catch as its callback would take the exception for its own failure and call the
    // handler again; the count of 1 rules that out.
    EXPECT_THROW(c.promise->finally([&](IntResult result) {
      ++calls;
      EXPECT_EQ(describe(result), "ok:1") << c.name;
      throw NSError("H", 9);
    }),
                 NSError)
        << c.name;
    EXPECT_EQ(calls, 1) << c.name;
    // The thread's loop is left in order: a later run behaves normally.
    EXPECT_EQ(outcomeOf(c.promise), "ok:1") << c.name;
  }
}

// A TestError thrown by the block is stored in the AnyError and can be taken out again by its
// type. `code` stays empty if the stored error is of another type.
TEST(PromiseTest, AnyErrorPromisesTakeEveryFrameworkError) {
  auto promise = AnyIntPromise::sync([]() -> int { throw TestError(3); });
  std::optional<int> code;
  promise->finally([&](Result<int, AnyError> result) {
    if (const TestError* error = result.ifFailure()->as<TestError>()) code = error->code;
  });
  EXPECT_EQ(code, 3);
}

// The suffix "DeathTest" makes GoogleTest run this suite before the others. The promise is not
// even started here: building it with a null queue is enough to stop the process.
TEST(PromiseDeathTest, OnQueueNeedsAQueue) {
  EXPECT_DEATH((void)IntPromise::onQueue(nullptr, [](auto completion) { completion(IntResult::success(1)); }),
               "Fatal error: Promise::onQueue needs a queue");
}

// An exception of a foreign type cannot be delivered as the promise's failure, so it is fatal once
// the chain runs. The expected messages are regular expressions, hence the escaped parentheses
// around "boom".
TEST(PromiseDeathTest, CallbackFailingWithAnotherErrorTypeStopsTheProcess) {
  EXPECT_DEATH(IntPromise::value(1)->thenMap([](int) -> int { throw TestError(1); })->finally(),
               "Fatal error: A promise callback failed with .*TestError.*not the promise's failure type "
               "foundation::NSError");
  EXPECT_DEATH(IntPromise::sync([]() -> int { throw std::runtime_error("boom"); })->finally(),
               "failed with std::runtime_error \\(boom\\)");
  // AnyError takes in framework errors such as TestError, but not exceptions of the standard
  // library.
  EXPECT_DEATH(AnyIntPromise::value(1)->thenMap([](int) -> int { throw std::out_of_range("range"); })->finally(),
               "std::out_of_range.*not the promise's failure type foundation::AnyError");
}

// The callback compiles, since a null shared_ptr has the right type; the missing promise shows
// only when the step runs, so `finally` is needed to reach the message.
TEST(PromiseDeathTest, ThenCallbackReturningNoPromiseStopsTheProcess) {
  EXPECT_DEATH(IntPromise::value(1)->then([](int) { return std::shared_ptr<IntPromise>(); })->finally(),
               "Fatal error: The callback of then returned no promise");
}

}  // namespace
