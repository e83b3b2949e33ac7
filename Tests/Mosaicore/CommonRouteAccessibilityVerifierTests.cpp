#include "Mosaicore/Implementation/Navigation/CommonRouteAccessibilityVerifier.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "Tests/Mosaicore/ApplicationStatus/FakeApplicationStatus.h"

namespace {

using modulekit::NavigationContext;
using modulekit::NavigationStatus;
using modulekit::RouteRequestOrigin;
using mosaicore::SystemAccessRights;

// A verifier with every check switched on: restricted navigation, start-up without rights, and the main
// window's special routes answered with its home route.
class StrictVerifier : public mosaicore::CommonRouteAccessibilityVerifier {
 public:
  using CommonRouteAccessibilityVerifier::CommonRouteAccessibilityVerifier;
  std::map<std::string, std::string> responses{{modulekit::MainNavigatorRoute::UnknownRoute, "Home"}};

  bool blockMainWindowNavigationWhenNotOnboarded() const override { return true; }
  bool blockInRestrictedCountry() const override { return true; }
  std::map<std::string, std::string> specialRouteResponses() const override { return responses; }
};

bool isUnavailable(const NavigationStatus& status) {
  return std::holds_alternative<NavigationStatus::unavailable>(status.value);
}

NavigationContext available(const NavigationStatus& status) {
  EXPECT_TRUE(std::holds_alternative<NavigationStatus::available>(status.value));
  return std::get<NavigationStatus::available>(status.value).context;
}

NavigationContext startupRequest(const std::string& route) {
  NavigationContext context(RouteRequestOrigin::startup, modulekit::RouteDirection::forward, false, route);
  context.navigatorID = modulekit::NavigatorID::MainNavigatorID;
  return context;
}

class CommonRouteAccessibilityVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override { registry->register_(status, modulekit::ServiceName::ApplicationStatusProviding); }

  template <class V = StrictVerifier>
  std::shared_ptr<V> make() {
    return std::make_shared<V>(registry, nullptr, std::set<std::string>{"Home", "Details"});
  }

  void setMissing(SystemAccessRights right) {
    mosaicore::SystemRightsStatus rights;
    rights.setMissing(right);
    toolkit::assign(status->rights->status, rights);
  }

  std::shared_ptr<applicationstatustest::Registry> registry = std::make_shared<applicationstatustest::Registry>();
  std::shared_ptr<applicationstatustest::FakeApplicationStatus> status =
      std::make_shared<applicationstatustest::FakeApplicationStatus>();
};

TEST_F(CommonRouteAccessibilityVerifierTest, DefaultsOnlyAcceptTheModuleRoutesAndFillTheScreenContext) {
  auto verifier = make<mosaicore::CommonRouteAccessibilityVerifier>();
  EXPECT_EQ(verifier->appStatus(), status);
  EXPECT_EQ(verifier->sharedServices(), registry);
  toolkit::assign(status->restricted, true);
  setMissing(SystemAccessRights::fda);
  for (bool redirected : {false, true}) {
    auto shown = available(verifier->verifyNavigation(startupRequest("Home"), redirected));
    ASSERT_TRUE(shown.viewControllerContext.has_value());  // none becomes an empty map
    EXPECT_TRUE(shown.viewControllerContext->empty());
    EXPECT_TRUE(isUnavailable(verifier->verifyNavigation(NavigationContext::withRoute("home"), redirected)));
    EXPECT_TRUE(isUnavailable(
        verifier->verifyNavigation(startupRequest(modulekit::MainNavigatorRoute::UnknownRoute), redirected)));
  }
}

TEST_F(CommonRouteAccessibilityVerifierTest, RestrictedProductRefusesEveryRoute) {
  auto verifier = make();
  toolkit::assign(status->restricted, true);
  EXPECT_TRUE(isUnavailable(verifier->verifyNavigation(NavigationContext::withRoute("Home"), false)));
  toolkit::assign(status->restricted, false);
  available(verifier->verifyNavigation(NavigationContext::withRoute("Home"), false));
}

// Only the start-up request for the main window is held back while a right is missing.
TEST_F(CommonRouteAccessibilityVerifierTest, MissingRightsKeepOnlyTheStartupMainWindowClosed) {
  auto verifier = make();
  setMissing(SystemAccessRights::vpn);
  EXPECT_TRUE(isUnavailable(verifier->verifyNavigation(startupRequest("Home"), false)));

  auto later = startupRequest("Home");
  later.requestOrigin = RouteRequestOrigin::appSpecific;
  available(verifier->verifyNavigation(later, false));
  auto otherWindow = startupRequest("Home");
  otherWindow.navigatorID = "elsewhere";
  available(verifier->verifyNavigation(otherWindow, false));
  auto noWindow = startupRequest("Home");
  noWindow.navigatorID.reset();
  available(verifier->verifyNavigation(noWindow, false));

  toolkit::assign(status->rights->status, mosaicore::SystemRightsStatus{SystemAccessRights::vpn, {}, true});
  available(verifier->verifyNavigation(startupRequest("Home"), false));
}

TEST_F(CommonRouteAccessibilityVerifierTest, SpecialRouteIsAnsweredWithItsRealRouteAndOtherwiseUnchanged) {
  auto verifier = make();
  auto request = NavigationContext::withRoute(modulekit::MainNavigatorRoute::UnknownRoute);
  request.titleBarContext = foundation::AnyDictionary{{"t", 1}};
  request.navigatorID = modulekit::NavigatorID::MainNavigatorID;
  auto shown = available(verifier->verifyNavigation(request, false));
  EXPECT_EQ(shown.route, "Home");
  EXPECT_FALSE(shown.viewControllerContext.has_value());  // answered before the screen context is filled
  EXPECT_EQ(std::any_cast<int>(shown.titleBarContext->at("t")), 1);
  EXPECT_EQ(shown.navigatorID, request.navigatorID);
  EXPECT_EQ(shown.requestOrigin, request.requestOrigin);
}

using CommonRouteAccessibilityVerifierDeathTest = CommonRouteAccessibilityVerifierTest;

TEST_F(CommonRouteAccessibilityVerifierDeathTest, ProgrammingErrorsOfTheApplicationAndModuleStopTheProcess) {
  auto empty = std::make_shared<applicationstatustest::Registry>();
  EXPECT_DEATH(mosaicore::CommonRouteAccessibilityVerifier(empty, nullptr, {}),
               "No application status service is registered under com.ko.applicationStatusProviding");

  // A special route answered with a route the module does not serve.
  auto verifier = make();
  verifier->responses = {{"special", "Elsewhere"}};
  EXPECT_DEATH(verifier->verifyNavigation(NavigationContext::withRoute("special"), false),
               "The special route special is answered with the route Elsewhere, which the module does not serve");
}

}  // namespace
