#include "IPMWebView/IPMViewManagerSettings.h"

#include <gtest/gtest.h>

#include "IPMWebViewTestSupport.h"

namespace ipmwebview::testing {
namespace {

TEST(IPMViewManagerSettingsTest, OnlyIgnoreDoesNotReact) {
  EXPECT_FALSE(doesReact(IPMViewActions::ignore));
  EXPECT_TRUE(doesReact(IPMViewActions::drop));
  EXPECT_TRUE(doesReact(IPMViewActions::reload));
}

using IPMViewDataTest = IPMWebViewTest;

TEST_F(IPMViewDataTest, EqualWhenStatesAreAndTheViewIsTheSameObject) {
  auto a = openView();
  auto b = openView();
  using S = IPMViewManagingStates;
  struct Case {
    IPMViewData left, right;
    bool equal;
  };
  const Case cases[] = {
      {{S::loaded, a}, {S::loaded, a}, true},        {{S::loaded, a}, {S::loaded, b}, false},
      {{S::loaded, a}, {S::loading, a}, false},      {{S::invalid, nullptr}, {S::invalid, nullptr}, true},
      {{S::loaded, a}, {S::loaded, nullptr}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.left == c.right, c.equal);
}

TEST(IPMViewManagerSettingsTest, SettingsKeepWhatTheyAreGiven) {
  IPMViewActionTriggers triggers{IPMViewActions::drop, IPMViewActions::reload, IPMViewActions::ignore,
                                 std::make_pair(30.0, IPMViewActions::reload), 0.5};
  IPMSessionContext context;
  context.hashTag = "#tag";
  auto load = std::make_shared<IPMViewLoadSettings>(true, context);
  IPMViewManagerSettings settings{triggers, IPMViewContentValidationSettings{}, load};
  EXPECT_EQ(settings.actionSettings->onTimeout->first, 30.0);
  EXPECT_EQ(settings.actionSettings, triggers);
  EXPECT_TRUE(settings.loadSettings->collectCleanupData());
  EXPECT_EQ(settings.loadSettings->context()->hashTag, "#tag");
  EXPECT_EQ(settings.validationSettings->sizeValidator, nullptr);
}

}  // namespace
}  // namespace ipmwebview::testing
