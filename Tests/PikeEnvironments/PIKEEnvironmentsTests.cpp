#include "PikeEnvironments/PIKEEnvironments.h"

#include <gtest/gtest.h>

#include <string>

#include "PikeEnvironments/Zem/PIKEEnvironmentProviderZem.h"

namespace {

using foundation::fromRawValue;
using foundation::rawValue;
using pike::PIKEEndpoints;
using pike::PIKEEnvironments;

TEST(PIKEEnvironmentsTest, RawValuesMatchExactly) {
  EXPECT_EQ(fromRawValue<PIKEEnvironments>("int"), PIKEEnvironments::int_);
  EXPECT_EQ(fromRawValue<PIKEEnvironments>("prod"), PIKEEnvironments::prod);
  EXPECT_EQ(rawValue(PIKEEnvironments::int_), "int");
  for (const char* text : {"Int", "integration", "PROD", ""}) {
    EXPECT_FALSE(fromRawValue<PIKEEnvironments>(text)) << text;
  }
  EXPECT_EQ(fromRawValue<PIKEEndpoints>("sso"), PIKEEndpoints::sso);
  EXPECT_EQ(rawValue(PIKEEndpoints::branding), "branding");
  EXPECT_FALSE(fromRawValue<PIKEEndpoints>("SSO"));
  std::string order;
  for (PIKEEndpoints kind : foundation::allCases<PIKEEndpoints>()) order += rawValue(kind) + " ";
  EXPECT_EQ(order, "help tarn wisk sso dulo vq qir wend branding ");
}

TEST(PIKEEnvironmentsTest, TheBrandTableHasTheFixedShape) {
  pike::PIKEEnvironmentProviderZem environments;
  auto prod = environments.endpoints(PIKEEnvironments::prod);
  auto integration = environments.endpoints(PIKEEnvironments::int_);
  ASSERT_TRUE(prod);
  ASSERT_TRUE(integration);
  EXPECT_EQ(std::dynamic_pointer_cast<pike::PIKEEndpointProviderZem>(integration)->env, PIKEEnvironments::int_);

  for (PIKEEndpoints kind : foundation::allCases<PIKEEndpoints>()) {
    for (const auto& provider : {prod, integration}) {
      foundation::URL url = provider->endpoint(kind);
      EXPECT_EQ(url.scheme(), "https") << url;
      EXPECT_TRUE(url.host() && !url.host()->empty()) << url;
      EXPECT_FALSE(url.query() || url.fragment()) << url;
      if (kind != PIKEEndpoints::branding) {
        EXPECT_EQ(url.encodedPath(), "") << url;
      }
    }
    bool differs = kind == PIKEEndpoints::wend || kind == PIKEEndpoints::branding;
    EXPECT_EQ(prod->endpoint(kind) != integration->endpoint(kind), differs) << rawValue(kind);
  }
  EXPECT_EQ(prod->endpoint(PIKEEndpoints::branding).encodedPath(), "/PROD/mac");
  std::string intBranding = integration->endpoint(PIKEEndpoints::branding).encodedPath();
  EXPECT_TRUE(intBranding.ends_with("/mac") && intBranding != "/PROD/mac") << intBranding;
}

}  // namespace
