#include "ToolKit/ErrorExtensions.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

namespace {

struct QuotaExceeded {
  static std::string errorDomain() { return "com.example.quota"; }
  int errorCode() const { return 7; }
  foundation::AnyDictionary errorUserInfo() const { return {{"limit", 3}}; }
};

TEST(ErrorExtensionsTest, DebugDescriptionIsTheOnlyUserInfo) {
  foundation::NSError error = toolkit::makeNSError("Dictionary.toPrettyPrintedJSON", 4, "broken");
  EXPECT_EQ(error.domain, "Dictionary.toPrettyPrintedJSON");
  EXPECT_EQ(error.code, 4);
  ASSERT_EQ(error.userInfo.size(), 1U);
  EXPECT_EQ(std::any_cast<std::string>(error.userInfo.at("NSDebugDescription")), "broken");
}

TEST(ErrorExtensionsTest, CustomErrorsGiveTheirDomainCodeAndUserInfo) {
  foundation::NSError error = toolkit::makeNSError(QuotaExceeded{});
  EXPECT_EQ(error.domain, "com.example.quota");
  EXPECT_EQ(error.code, 7);
  EXPECT_EQ(std::any_cast<int>(error.userInfo.at("limit")), 3);
}

}  // namespace
