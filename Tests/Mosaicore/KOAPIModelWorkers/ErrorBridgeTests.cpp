// One rule for what a thrown value becomes, seen from every place that catches one: the exception guard,
// the frame of back-end calls, the authenticator's unlock promise and a promise's callback.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/ExecuteAPICall.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/Authenticator.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/Detail/AuthenticatorTesting.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/ThrowingAuthenticator.h"
#include "Tests/Support/MainLoopPump.h"
#include "ToolKit/ExceptionGuard.h"
#include "ToolKit/Promise.h"

namespace {

using foundation::NSError;
using Thrower = std::function<void()>;
using WriteResult = toolkit::Result<foundation::Unit, NSError>;

// A framework error that is not an `NSError`.
class BridgeTestError final : public foundation::ErrorBase<BridgeTestError> {};

// "domain code text": the text is the exception's reason for a converted platform exception, the
// localised description otherwise.
std::string describe(const NSError& error) {
  auto reason = error.userInfo.find(foundation::kExceptionReasonKey);
  std::string text = reason != error.userInfo.end() ? std::any_cast<std::string>(reason->second)
                                                    : error.localizedDescription();
  return error.domain + " " + std::to_string(error.code) + " " + text;
}

std::string describe(const foundation::Error& error) {
  if (dynamic_cast<const BridgeTestError*>(&error) != nullptr) return "itself";
  return describe(error.nsError());
}

class ErrorBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mosaicore::detail::resetAuthenticatorForTesting();
    koapi::KOAPIFactory::setSharedInstance(std::make_shared<workertest::ThrowingAuthenticatorFactory>(thrower));
  }
  void TearDown() override {
    koapi::KOAPIFactory::setSharedInstance(nullptr);
    mosaicore::detail::resetAuthenticatorForTesting();
  }

  // What the guard's catch handler receives, once; none when the thrown value passes through the guard.
  std::optional<std::string> throughGuard() {
    std::vector<std::string> caught;
    try {
      toolkit::tryBlockCatchingExceptions([&] { thrower(); },
                                          [&](const foundation::Error& error) { caught.push_back(describe(error)); });
    } catch (...) {
      return std::nullopt;
    }
    EXPECT_EQ(caught.size(), 1u);
    return caught.empty() ? std::string("nothing") : caught.front();
  }

  std::string throughExecuteAPICall() {
    std::optional<std::string> received;
    mosaicore::executeAPICall(
        queue, mosaicore::APICallReporting::everyOutcome, mosaicore::AuthCanceledHandling::isFailure,
        [&](mosaicore::APICallResult result) {
          received = result.ifFailure() ? describe(*result.ifFailure()) : "success";
        },
        [this] { thrower(); });
    testsupport::pumpUntil([&] { return received.has_value(); });
    return received.value_or("no completion");
  }

  std::string throughAuthenticator() {
    std::mutex mutex;
    std::optional<std::string> received;
    mosaicore::Authenticator::unlockFixAllPromise()->finally([&](WriteResult result) {
      std::lock_guard lock(mutex);
      received = result.ifFailure() ? describe(*result.ifFailure()) : "success";
    });
    testsupport::pumpUntil([&] {
      std::lock_guard lock(mutex);
      return received.has_value();
    });
    std::lock_guard lock(mutex);
    return received.value_or("no outcome");
  }

  Thrower thrower;
  std::shared_ptr<dispatch::DispatchQueue> queue = dispatch::DispatchQueue::create("config");
};

const std::string kForeign = std::string(foundation::kForeignExceptionErrorDomain) + " 1 ";

struct BridgeCase {
  const char* thrown;
  Thrower thrower;
  std::optional<std::string> guard;  // none: the value passes through the guard
  std::string executeAPICall;
  std::string authenticator;
  bool stopsAPromise = true;  // a promise failing with `NSError` takes only an `NSError`
};

const std::vector<BridgeCase>& bridgeCases() {
  static const std::vector<BridgeCase> cases = {
      {"NSError",
       [] {
         throw NSError("KOAPIErrorDomain", 4, {{foundation::NSLocalizedDescriptionKey, std::string("refused")}});
       },
       "KOAPIErrorDomain 4 refused", "KOAPIErrorDomain 4 refused", "KOAPIErrorDomain 4 refused", false},
      {"framework error, not an NSError", [] { throw BridgeTestError(); }, "itself",
       "Mosaicore.Error 1 (anonymous namespace)::BridgeTestError",
       "com.ko.antivirus 1 The operation couldn't be completed. (com.ko.antivirus error 1.)"},
      {"platform exception", [] { foundation::NSException("NSRangeException", "index 3 beyond bounds").raise(); },
       " 0 index 3 beyond bounds", " 0 index 3 beyond bounds", " 0 index 3 beyond bounds"},
      {"foreign exception", [] { throw std::runtime_error("disk on fire"); }, kForeign + "disk on fire",
       kForeign + "disk on fire", kForeign + "disk on fire"},
      {"not an exception", [] { throw 42; }, std::nullopt, kForeign + "unknown exception",
       kForeign + "unknown exception"},
  };
  return cases;
}

TEST_F(ErrorBridgeTest, EachThrownValueBecomesTheSameErrorOnEveryPath) {
  for (const BridgeCase& c : bridgeCases()) {
    SCOPED_TRACE(c.thrown);
    thrower = c.thrower;
    mosaicore::detail::resetAuthenticatorForTesting();
    EXPECT_EQ(throughGuard(), c.guard);
    EXPECT_EQ(throughExecuteAPICall(), c.executeAPICall);
    EXPECT_EQ(throughAuthenticator(), c.authenticator);
  }
}

// A promise's callback may fail only with the promise's failure type; everything else stops the process.
TEST(ErrorBridgeDeathTest, APromiseTakesOnlyItsFailureTypeAndStopsOnEverythingElse) {
  using WritePromise = toolkit::Promise<foundation::Unit, NSError>;
  for (const BridgeCase& c : bridgeCases()) {
    SCOPED_TRACE(c.thrown);
    if (c.stopsAPromise) {
      EXPECT_DEATH(WritePromise::sync([&] { c.thrower(); })->finally(),
                   "Fatal error: A promise callback failed with .*not the promise's failure type");
    } else {
      std::optional<std::string> failure;
      WritePromise::sync([&] { c.thrower(); })->finally([&](WriteResult result) {
        if (result.ifFailure()) failure = describe(*result.ifFailure());
      });
      EXPECT_EQ(failure, c.executeAPICall);
    }
  }
}

}  // namespace
