#include "Mosaicore/Implementation/APIOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(APIOptionsTest, AbsentOptionsStayAbsentAndPresentOnesAreBoxedBooleans) {
  mosaicore::APIOptions options(std::nullopt, true);
  EXPECT_FALSE(options.usePIKE().has_value());
  ASSERT_TRUE(options.useLegacyShieldAlertNotifications().has_value());
  EXPECT_TRUE(options.useLegacyShieldAlertNotifications()->isBool());
  EXPECT_TRUE(options.useLegacyShieldAlertNotifications()->boolValue());

  mosaicore::APIOptions other(false, std::nullopt);
  ASSERT_TRUE(other.usePIKE().has_value());
  EXPECT_TRUE(other.usePIKE()->isBool());
  EXPECT_FALSE(other.usePIKE()->boolValue());
  EXPECT_FALSE(other.useLegacyShieldAlertNotifications().has_value());
}

TEST(APIOptionsTest, SettersReplaceAndClearEachOptionOnItsOwn) {
  mosaicore::APIOptions options(true, true);
  options.setUsePIKE(std::nullopt);
  options.setUseLegacyShieldAlertNotifications(foundation::Number(false));
  EXPECT_FALSE(options.usePIKE().has_value());
  EXPECT_EQ(options.useLegacyShieldAlertNotifications(), std::optional<foundation::Number>(false));
}

}  // namespace
