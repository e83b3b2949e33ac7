#include "Platform/KOAPI/KOAPIErrors.h"

#include <gtest/gtest.h>

namespace {

TEST(KOAPIErrorsTest, MakeErrorCarriesDomainCodeAndDescription) {
  auto error = koapi::makeKOAPIError(koapi::KOAPIErrorCodes::timedOut, "no answer");
  EXPECT_EQ(error.domain, "KOAPIErrorDomain");
  EXPECT_EQ(error.code, 10);
  EXPECT_EQ(error.localizedDescription(), "no answer");
  EXPECT_TRUE(koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy).userInfo.empty());
}

}  // namespace
