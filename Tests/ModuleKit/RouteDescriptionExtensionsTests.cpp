/*
 * Checks how a new route description is derived from an old one, first on plain ModuleRouteInfo
 * values and then on setup contexts that carry one. Appending joins the argument to the identifier
 * with a dot; switching replaces what follows the last dot. A context passes its route and depth
 * on unchanged and gets a new route info. A context with a null route info ends the process, while
 * the shared content controller context has an empty description to derive from.
 */
#include "ModuleKit/RouteDescriptionExtensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using modulekit::ModuleRouteInfo;
using modulekit::RouteUsageType;
using modulekit::ViewControllerSetupContext;

TEST(RouteDescriptionExtensionsTest, DerivedIdentifiersAreAlwaysReused) {
  struct Case {
    std::string identifier;
    std::string argument;
    std::string appended;
    std::string switched;
  };
  // For "a.x.y" and "b", switching keeps "a.x." and gives "a.x.b"; without a dot the whole
  // identifier is replaced. Appending adds its dot even to an empty identifier or after a trailing
  // one, hence ".b" and "trailing..b".
  const Case cases[] = {
      {"settings", "details", "settings.details", "details"},
      {"a.x.y", "b", "a.x.y.b", "a.x.b"},
      {"plain", "b", "plain.b", "b"},
      {"", "b", ".b", "b"},
      {"trailing.", "b", "trailing..b", "trailing.b"},
      {".leading", "b", ".leading.b", ".b"},
  };
  for (const auto& c : cases) {
    // Both usages go in because the result must be reuse even when the source is oneShot.
    for (auto usage : {RouteUsageType::reuse, RouteUsageType::oneShot}) {
      SCOPED_TRACE(c.identifier);
      ModuleRouteInfo route(c.identifier, usage);
      EXPECT_EQ(modulekit::appended(route, c.argument), ModuleRouteInfo(c.appended, RouteUsageType::reuse));
      EXPECT_EQ(modulekit::switchView(route, c.argument), ModuleRouteInfo(c.switched, RouteUsageType::reuse));
    }
  }
}

TEST(RouteDescriptionExtensionsTest, SetupContextsKeepRouteAndDepth) {
  ViewControllerSetupContext context("Settings/General", 2,
                                     std::make_shared<ModuleRouteInfo>("settings.general", RouteUsageType::oneShot));
  auto appended = modulekit::appended(context, "advanced");
  EXPECT_EQ(appended.route(), "Settings/General");
  EXPECT_EQ(appended.depth(), 2);
  EXPECT_EQ(appended.routeInfo()->analyticsId(), "settings.general.advanced");
  EXPECT_EQ(appended.routeInfo()->routeUsage(), RouteUsageType::reuse);

  auto switched = modulekit::switchView(context, "network");
  EXPECT_EQ(switched.route(), "Settings/General");
  EXPECT_EQ(switched.depth(), 2);
  EXPECT_EQ(switched.routeInfo()->analyticsId(), "settings.network");
  EXPECT_EQ(context.routeInfo()->analyticsId(), "settings.general");  // the receiver is left as it was
}

TEST(RouteDescriptionExtensionsDeathTest, ASetupContextWithoutRouteDescriptionStopsTheProcess) {
  ViewControllerSetupContext bare("Bare", 0, nullptr);
  EXPECT_DEATH((void)modulekit::appended(bare, "x"),
               "the setup context of the route \"Bare\" has no route description");
  EXPECT_DEATH((void)modulekit::switchView(bare, "x"), "has no route description");
}

TEST(RouteDescriptionExtensionsTest, ContentControllersHaveNoRouteAndDepthMinusOne) {
  const auto& context = modulekit::ContentControllerSetupContext::context();
  EXPECT_EQ(context.route(), "");
  EXPECT_EQ(context.depth(), -1);
  ASSERT_NE(context.routeInfo(), nullptr);
  EXPECT_EQ(context.routeInfo()->analyticsId(), "");
  EXPECT_EQ(context.routeInfo()->routeUsage(), RouteUsageType::reuse);
  // Same rule as the table's empty identifier: the dot stays, so the result starts with it.
  EXPECT_EQ(modulekit::appended(context, "embedded").routeInfo()->analyticsId(), ".embedded");
}

}  // namespace
