/*
 * Submits blocks to a dispatch queue through executeAPICall and checks what its completion
 * receives, on which thread and in what order. A block runs on the queue, its return or exception
 * becomes a result, and the completion gets that result on the main thread. Tests therefore have
 * to pump the main loop to see any completion. Because a completion may rightly stay silent, the
 * fixture sends a second call behind the first and waits for that one instead. State touched by
 * the queue's thread is atomic or read through the queue, while state used only by completions is
 * plain.
 */
#include "Mosaicore/Implementation/ExecuteAPICall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using foundation::NSError;
using mosaicore::APICallResult;
using mosaicore::executeAPICall;

// Flattens a result into comparable text such as "failure KOAPIErrorDomain 9". The failure is
// dereferenced only once the success pointer is known to be null.
std::string describe(const APICallResult& result) {
  if (result.ifSuccess()) return "success";
  const NSError& error = *result.ifFailure();
  return "failure " + error.domain + " " + std::to_string(error.code);
}

// An error of the program's own that bridges to a code of its own choosing.
class BridgingError : public foundation::ErrorBase<BridgingError> {
 public:
  // Thrown as its own type and not as an NSError, so its code can be learned only through
  // nsError().
  explicit BridgingError(std::int64_t code) : code_(code) {}
  NSError nsError() const override { return NSError("Test.BridgingDomain", code_); }

 private:
  std::int64_t code_;
};

// Gives each test its own queue, so no work is left over from another test.
class ExecuteAPICallTest : public ::testing::Test {
 protected:
  // Runs one call on the queue, then a marker call behind it; answers what the first call's completion
  // received. Once the marker has completed, the first call's completion would have run too.
  std::vector<std::string> outcomesOf(bool handleOnlyException, bool ignoreAuthCanceled, std::function<void()> block) {
    // The completions write to these locals by reference, so the function must not return before
    // they have run; the wait on the marker is there for that.
    std::vector<std::string> outcomes;
    bool markerDone = false;
    executeAPICall(
        queue, handleOnlyException, ignoreAuthCanceled,
        [&](APICallResult result) { outcomes.push_back(describe(result)); }, std::move(block));
    // Both flags are false because the marker must always be reported; with handleOnlyException
    // set, its success would be swallowed and the wait could not end normally.
    executeAPICall(
        queue, false, false, [&](APICallResult) { markerDone = true; }, [] {});
    // Completions arrive on the main thread, so the wait has to keep its loop running; simply
    // blocking would hold them back.
    testsupport::pumpUntil([&] { return markerDone; });
    return outcomes;
  }

  std::shared_ptr<dispatch::DispatchQueue> queue = dispatch::DispatchQueue::create("config");
};

struct FlagCase {
  const char* scenario;
  bool handleOnlyException;
  bool ignoreAuthCanceled;
  std::function<void()> block;
  std::vector<std::string> expected;  // empty: the completion is never called
};

TEST_F(ExecuteAPICallTest, FlagsDecideWhatTheCompletionHears) {
  // The error is copied into the returned lambda, which outlives this function's parameter.
  auto throwing = [](NSError error) { return [error] { throw error; }; };
  const std::string foreign = std::string("failure ") + foundation::kForeignExceptionErrorDomain + " 1";
  // Ignoring first turns a failure with code 9 into success, whatever its domain, and
  // handleOnlyException then drops successes. So code 9 with only the ignore flag gives
  // {"success"}, with both flags gives nothing, and with only handleOnlyException stays a failure.
  // Codes 8 and 10 pass through unchanged. The program's own authorizationCanceled has code 6, so
  // it is reported too. Calling an empty std::function throws, which is why the null block expects
  // the foreign failure.
  const std::vector<FlagCase> cases = {
      {"returns", false, false, [] {}, {"success"}},
      {"returns, only failures wanted", true, false, [] {}, {}},
      {"returns, both flags", true, true, [] {}, {}},
      {"cancelled authorisation, ignored", false, true, throwing(NSError("KOAPIErrorDomain", 9)), {"success"}},
      {"cancelled authorisation, ignored, only failures", true, true, throwing(NSError("KOAPIErrorDomain", 9)), {}},
      {"code 9 of another domain, ignored", false, true, throwing(NSError("Other", 9)), {"success"}},
      {"code 9 bridged by an own error, ignored", false, true, [] { throw BridgingError(9); }, {"success"}},
      {"cancelled authorisation, not ignored",
       false,
       false,
       throwing(NSError("KOAPIErrorDomain", 9)),
       {"failure KOAPIErrorDomain 9"}},
      {"cancelled authorisation, not ignored, only failures",
       true,
       false,
       throwing(NSError("KOAPIErrorDomain", 9)),
       {"failure KOAPIErrorDomain 9"}},
      {"code 8, ignored", false, true, throwing(NSError("KOAPIErrorDomain", 8)), {"failure KOAPIErrorDomain 8"}},
      {"code 10, ignored", true, true, throwing(NSError("KOAPIErrorDomain", 10)), {"failure KOAPIErrorDomain 10"}},
      {"the program's own cancelled code is not 9",
       false,
       true,
       throwing(mosaicore::nserror(mosaicore::KOErrorCodes::authorizationCanceled)),
       {"failure com.ko.antivirus 6"}},
      {"failure, only failures wanted",
       true,
       false,
       throwing(NSError("KOAPIErrorDomain", 1)),
       {"failure KOAPIErrorDomain 1"}},
      // Foreign exceptions never pass for code 9, not even one that carries errno 9.
      {"system error with errno 9, ignored",
       false,
       true,
       [] { throw std::system_error(EBADF, std::generic_category()); },
       {foreign}},
      {"runtime error", true, true, [] { throw std::runtime_error("boom"); }, {foreign}},
      {"platform exception", false, true, [] { throw foundation::NSException("Name", "reason"); }, {"failure  0"}},
      {"not an exception at all", false, true, [] { throw 9; }, {foreign}},
      {"empty block", false, false, nullptr, {foreign}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.scenario);
    EXPECT_EQ(outcomesOf(testCase.handleOnlyException, testCase.ignoreAuthCanceled, testCase.block), testCase.expected);
  }
}

TEST_F(ExecuteAPICallTest, FailureCarriesTheThrownErrorWithItsUserInfo) {
  std::optional<NSError> received;
  // Dereferences the failure directly, which is valid only because the block always throws.
  executeAPICall(
      queue, false, false, [&](APICallResult result) { received = *result.ifFailure(); },
      [] {
        throw NSError("KOAPIErrorDomain", 4, {{foundation::NSLocalizedDescriptionKey, std::string("bad")}});
      });
  testsupport::pumpUntil([&] { return received.has_value(); });
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->domain, "KOAPIErrorDomain");
  EXPECT_EQ(received->localizedDescription(), "bad");
}

// The block runs on the queue after the submitting block has finished, even when the call is made on
// that queue; the completion runs on the main thread.
TEST_F(ExecuteAPICallTest, BlockRunsOnTheQueueAndCompletionOnTheMainThreadAfterTheCallerReturned) {
  // Atomic because the block writes these on the queue's thread while the test reads them on the
  // main thread.
  std::atomic<bool> callerReturned{false};
  std::atomic<bool> blockSawCallerReturned{false};
  std::atomic<bool> blockOnQueue{false};
  // Starts as true so that the later check for false also shows that the block really ran.
  std::atomic<bool> blockOnMainThread{true};
  bool completionOnMainThread = false;
  int completions = 0;

  // Makes the call from a block already on the queue. If executeAPICall ran its block inline, that
  // block would still see callerReturned as false.
  queue->sync([&] {
    executeAPICall(
        queue, false, false,
        [&](APICallResult) {
          completionOnMainThread = dispatch::isMainThread();
          ++completions;
        },
        [&] {
          blockSawCallerReturned = callerReturned.load();
          blockOnQueue = queue->isCurrent();
          blockOnMainThread = dispatch::isMainThread();
        });
    callerReturned = true;
  });
  // The main loop has not been pumped yet, so the completion cannot have run even if the block is
  // already done.
  EXPECT_EQ(completions, 0);

  testsupport::pumpUntil([&] { return completions == 1; });
  EXPECT_TRUE(blockSawCallerReturned);
  EXPECT_TRUE(blockOnQueue);
  EXPECT_FALSE(blockOnMainThread);
  EXPECT_TRUE(completionOnMainThread);

  // At most once: nothing further arrives behind a later call.
  EXPECT_EQ(outcomesOf(false, false, [] {}), std::vector<std::string>{"success"});
  EXPECT_EQ(completions, 1);
}

TEST_F(ExecuteAPICallTest, CallsOnOneQueueRunAndCompleteInCallOrder) {
  constexpr int kCalls = 40;
  std::vector<int> ran;  // written on the serial queue only
  std::vector<int> completed;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < kCalls; ++i) {
    executeAPICall(
        queue, false, false, [&completed, i](APICallResult) { completed.push_back(i); },
        [&, i] {
          // A previous count other than zero means that another block was still between its
          // increment and decrement, so two blocks overlapped.
          if (running.fetch_add(1) != 0) overlapped = true;
          ran.push_back(i);
          running.fetch_sub(1);
          // Every third block fails, starting with the first, to show that failures keep their
          // place among the successes.
          if (i % 3 == 0) throw NSError("KOAPIErrorDomain", 2);
        });
  }
  testsupport::pumpUntil([&] { return completed.size() == static_cast<std::size_t>(kCalls); });
  std::vector<int> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) expected[i] = i;
  EXPECT_EQ(completed, expected);
  // Reads the vector on the queue that writes it, behind all submitted blocks, which avoids a data
  // race.
  queue->sync([&] { EXPECT_EQ(ran, expected); });
  EXPECT_FALSE(overlapped);
}

TEST_F(ExecuteAPICallTest, WhatTheBlockCapturesLivesUntilTheCompletionHasRun) {
  auto token = std::make_shared<int>(1);
  // Observes the token without keeping it alive; once the token is moved into the block, the block
  // holds the only strong reference.
  std::weak_ptr<int> weak = token;
  bool aliveInCompletion = false;
  bool done = false;
  executeAPICall(
      queue, false, false,
      [&](APICallResult) {
        aliveInCompletion = !weak.expired();
        done = true;
      },
      [token = std::move(token)] {});
  testsupport::pumpUntil([&] { return done; });
  EXPECT_TRUE(aliveInCompletion);
  // The capture may be released slightly after the completion returns, so its end is waited for
  // and not checked at once.
  testsupport::pumpUntil([&] { return weak.expired(); });
}

TEST_F(ExecuteAPICallTest, ValueFormDeliversTheValueOrTheErrorWithoutFilter) {
  // The optionals tell "not delivered yet" apart from a delivered failure, which the wait below
  // depends on.
  std::optional<toolkit::Result<std::string, NSError>> text;
  std::optional<toolkit::Result<int, NSError>> cancelled;
  std::optional<toolkit::Result<foundation::Unit, NSError>> nothing;
  bool valueOnMainThread = false;

  executeAPICall(
      queue,
      [&](toolkit::Result<std::string, NSError> result) {
        valueOnMainThread = dispatch::isMainThread();
        text = std::move(result);
      },
      [this] { return std::string(queue->isCurrent() ? "on queue" : "elsewhere"); });
  // This form has no ignore flag, so code 9 arrives as a failure and not as a success.
  executeAPICall(
      queue, [&](toolkit::Result<int, NSError> result) { cancelled = std::move(result); },
      []() -> int { throw NSError("KOAPIErrorDomain", 9); });
  // A block that returns nothing delivers a Unit, so its success can still be told from an error.
  executeAPICall(
      queue, [&](toolkit::Result<foundation::Unit, NSError> result) { nothing = std::move(result); }, [] {});

  testsupport::pumpUntil([&] { return text && cancelled && nothing; });
  ASSERT_TRUE(text && cancelled && nothing);
  ASSERT_NE(text->ifSuccess(), nullptr);
  EXPECT_EQ(*text->ifSuccess(), "on queue");
  EXPECT_TRUE(valueOnMainThread);
  ASSERT_NE(cancelled->ifFailure(), nullptr);
  EXPECT_EQ(cancelled->ifFailure()->code, 9);
  EXPECT_NE(nothing->ifSuccess(), nullptr);
}

TEST(ExecuteAPICallDeathTest, NullQueueStopsTheProcess) {
  // The check comes before any work is submitted, as there is no queue on which an error could be
  // reported.
  EXPECT_DEATH(executeAPICall(
                   nullptr, false, false, [](APICallResult) {}, [] {}),
               "Fatal error: executeAPICall needs a queue");
}

}  // namespace
