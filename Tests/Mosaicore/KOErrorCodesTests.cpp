#include "Mosaicore/Implementation/KOErrorCodes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using foundation::NSError;
using mosaicore::KOErrorCodes;

TEST(KOErrorCodesTest, RawValuesOutsideTheTableYieldNothing) {
  for (std::int64_t raw = 1; raw <= 6; ++raw) {
    auto code = foundation::fromRawValue<KOErrorCodes>(raw);
    ASSERT_TRUE(code.has_value()) << raw;
    EXPECT_EQ(foundation::rawValue(*code), raw);
  }
  EXPECT_EQ(foundation::fromRawValue<KOErrorCodes>(0), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<KOErrorCodes>(7), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<KOErrorCodes>(-1), std::nullopt);
}

TEST(KOErrorCodesTest, NSErrorHasTheProgramsDomainTheCodeAndNoUserInfo) {
  NSError error = mosaicore::nserror(KOErrorCodes::operationFailed);
  EXPECT_EQ(error.domain, "com.ko.antivirus");
  EXPECT_EQ(error.code, 1);
  EXPECT_TRUE(error.userInfo.empty());
  EXPECT_EQ(mosaicore::nserror(KOErrorCodes::authorizationCanceled).code, 6);
}

TEST(KOErrorCodesTest, MatchesOnlyTheCaseWithTheSameDomainAndCode) {
  const NSError ownNotImplemented("com.ko.antivirus", 4);
  const NSError backEndFour("KOAPIErrorDomain", 4);
  for (KOErrorCodes code : foundation::allCases<KOErrorCodes>()) {
    SCOPED_TRACE(foundation::rawValue(code));
    EXPECT_EQ(mosaicore::matches(code, ownNotImplemented), code == KOErrorCodes::notImplemented);
    EXPECT_EQ(mosaicore::isKOError(ownNotImplemented, code), code == KOErrorCodes::notImplemented);
    EXPECT_FALSE(mosaicore::matches(code, backEndFour));
  }
}

TEST(KOErrorCodesTest, ApiErrorTestNeedsTheBackEndDomain) {
  EXPECT_TRUE(mosaicore::isApiError(NSError("KOAPIErrorDomain", 9), koapi::KOAPIErrorCodes::authorizationCanceled));
  EXPECT_FALSE(mosaicore::isApiError(NSError("KOAPIErrorDomain", 8), koapi::KOAPIErrorCodes::authorizationCanceled));
  EXPECT_FALSE(mosaicore::isApiError(NSError("com.ko.antivirus", 9), koapi::KOAPIErrorCodes::authorizationCanceled));
  EXPECT_EQ(std::string(mosaicore::APIErrorDomain), koapi::KOAPIErrorDomain);
}

// An error is tested as the NSError it is, carries or bridges to.
TEST(KOErrorCodesTest, ErrorsAreTestedThroughTheirBridgedForm) {
  const foundation::AnyError carried(mosaicore::nserror(KOErrorCodes::dataInvalid));
  EXPECT_TRUE(mosaicore::isKOError(carried, KOErrorCodes::dataInvalid));

  foundation::AnyError foreign;
  try {
    throw std::runtime_error("not ours");
  } catch (...) {
    foreign = foundation::AnyError::fromCurrentException();
  }
  EXPECT_FALSE(mosaicore::isKOError(foreign, KOErrorCodes::operationFailed));
}

}  // namespace
