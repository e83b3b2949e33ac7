#include <gtest/gtest.h>

#include "IPMWebView/IPMFactory.h"
#include "Platform/Foundation/Number.h"

namespace ipmwebview {
namespace {

TEST(IPMURLBuilderTest, EncodesTheBaseForAQueryAndEachKeyAndValueOnItsOwn) {
  IPMURLBuilder builder;
  struct Case {
    std::string server;
    foundation::AnyDictionary params;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"https://ipm.example/page", {}, "https://ipm.example/page"},
      {"https://ipm.example/a page", {}, "https://ipm.example/a%20page"},
      {"https://ipm.example/p", {{"name", std::string("two words")}}, "https://ipm.example/p?name=two%20words"},
      {"https://ipm.example/p",
       {{"a", std::string("x&y=z+w")}, {"b", foundation::Number(42)}, {"c key", std::string("é")}},
       "https://ipm.example/p?a=x%26y%3Dz%2Bw&b=42&c%20key=%C3%A9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builder.constructIPMRequestWithServer(c.server, c.params), c.expected);
  }
}

TEST(IPMURLBuilderTest, TheServerIsADeploymentSetting) {
  IPMURLBuilder builder;
  IPMURLBuilder::setServer("https://messages.test");
  EXPECT_EQ(builder.ipmServer(), "https://messages.test");
  IPMURLBuilder::setServer("");
  EXPECT_EQ(builder.ipmServer().rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace ipmwebview
