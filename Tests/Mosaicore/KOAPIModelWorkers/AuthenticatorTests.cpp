#include "Mosaicore/Implementation/KOAPIModelWorkers/Authenticator.h"

#include <gtest/gtest.h>

#include "Mosaicore/Implementation/KOAPIModelWorkers/Detail/AuthenticatorTesting.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/ThrowingAuthenticator.h"

namespace {

using mosaicore::Authenticator;

class AuthenticatorTest : public workertest::BackEndTest {
 protected:
  // The authorisation object is the process's one: it comes from the shared factory.
  void SetUp() override {
    BackEndTest::SetUp();
    koapi::KOAPIFactory::setSharedInstance(factory);
    mosaicore::detail::resetAuthenticatorForTesting();
  }
  void TearDown() override {
    mosaicore::detail::resetAuthenticatorForTesting();
    BackEndTest::TearDown();
    koapi::KOAPIFactory::setSharedInstance(nullptr);
  }
};

// A framework error that is not an `NSError`.
class NotAnNSError final : public foundation::ErrorBase<NotAnNSError> {};

TEST_F(AuthenticatorTest, TheSynchronousOperationsReachTheOneAuthorisationObjectAndThrowItsErrors) {
  Authenticator::lockPreferences();
  Authenticator::unlockFixAll();
  EXPECT_TRUE(backEnd->authorization().preferencesLocked());
  EXPECT_TRUE(backEnd->authorization().fixAllUnlocked());
  Authenticator::lockFixAll();
  EXPECT_FALSE(backEnd->authorization().fixAllUnlocked());
  EXPECT_EQ(backEnd->callCount("createXpcAuthenticator"), 1u) << "made once for the process";

  backEnd->failNextCall("lockPreferences", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled));
  try {
    Authenticator::lockPreferences();
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.domain, koapi::KOAPIErrorDomain);
    EXPECT_EQ(error.code, 9);
  }
}

TEST_F(AuthenticatorTest, TheUnlockPromiseSettlesOnTheGlobalQueue) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<foundation::NSError> expected;  // none: success
  };
  const Case cases[] = {
      {"success", [] {}, std::nullopt},
      {"refusal",
       [&] {
         backEnd->failNextCall("unlockFixAllRight", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied));
       },
       koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied)},
      {"not an NSError",
       [] {
         static const std::function<void()> thrower = [] { throw NotAnNSError(); };
         mosaicore::detail::resetAuthenticatorForTesting();
         koapi::KOAPIFactory::setSharedInstance(std::make_shared<workertest::ThrowingAuthenticatorFactory>(thrower));
       },
       mosaicore::nserror(mosaicore::KOErrorCodes::operationFailed)},
  };
  for (const Case& c : cases) {
    c.arrange();
    std::mutex mutex;
    std::optional<workertest::Outcome> outcome;
    bool onMain = true;
    Authenticator::unlockFixAllPromise()->finally([&](workertest::Outcome result) {
      std::lock_guard lock(mutex);
      onMain = dispatch::isMainThread();
      outcome.emplace(std::move(result));
    });
    testsupport::pumpUntil([&] {
      std::lock_guard lock(mutex);
      return outcome.has_value();
    });
    std::lock_guard lock(mutex);
    ASSERT_TRUE(outcome) << c.name;
    EXPECT_FALSE(onMain) << c.name;
    if (!c.expected) {
      EXPECT_TRUE(outcome->ifSuccess()) << c.name;
    } else {
      ASSERT_TRUE(outcome->ifFailure()) << c.name;
      EXPECT_EQ(outcome->ifFailure()->domain, c.expected->domain) << c.name;
      EXPECT_EQ(outcome->ifFailure()->code, c.expected->code) << c.name;
      EXPECT_TRUE(outcome->ifFailure()->userInfo.empty()) << c.name;
    }
  }
}

using AuthenticatorDeathTest = AuthenticatorTest;

TEST_F(AuthenticatorDeathTest, WithoutABackEndEveryOperationStops) {
  koapi::KOAPIFactory::setSharedInstance(nullptr);
  EXPECT_DEATH(Authenticator::lockPreferences(), "No back-end authorisation object");
  EXPECT_DEATH((void)Authenticator::unlockFixAllPromise()->finally([](workertest::Outcome) {});
               testsupport::pumpUntil([] { return false; }, 5), "No back-end authorisation object");
}

}  // namespace
