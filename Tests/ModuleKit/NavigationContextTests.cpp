/*
 * Checks the value side of navigation requests, with no window or running manager. A request
 * carries optional dictionaries of type-erased values, so the tests cover three things: the
 * defaults of a request built from a route, how two such dictionaries merge, and how a flag or
 * transition is read back out of one. The last test pins the literal text of the identifiers. Each
 * test builds its own input, so order does not matter.
 */
#include "ModuleKit/NavigationContext.h"

#include <gtest/gtest.h>

#include "ModuleKit/RouteIdentifiers.h"
#include "ModuleKit/Transition.h"
#include "Platform/Foundation/Number.h"

namespace {

using foundation::AnyDictionary;
using foundation::Number;
using modulekit::ContextDictionary;

// The context must hold a map, because dereferencing an empty optional is undefined. A missing key
// or a value that is not exactly an int throws, which fails the test.
int intAt(const ContextDictionary& context, const std::string& key) { return std::any_cast<int>(context->at(key)); }

TEST(NavigationContextTest, WithRouteIsAnAppSpecificForwardRequestWithNothingElse) {
  auto context = modulekit::NavigationContext::withRoute("Scans");
  EXPECT_EQ(context.requestOrigin, modulekit::RouteRequestOrigin::appSpecific);
  EXPECT_EQ(context.direction, modulekit::RouteDirection::forward);
  EXPECT_FALSE(context.emptyHistoryFallback);
  EXPECT_EQ(context.route, "Scans");
  EXPECT_FALSE(context.viewControllerContext);
  EXPECT_FALSE(context.titleBarContext);
  EXPECT_FALSE(context.navigatorContext);
  EXPECT_FALSE(context.verifierContext);
  EXPECT_FALSE(context.navigatorID);
}

TEST(NavigationContextTest, MergingTellsNoneFromAnEmptyMap) {
  // Both dictionaries: the request's keys win, the others stay.
  auto merged = modulekit::mergedContext(AnyDictionary{{"a", 1}, {"b", 1}}, AnyDictionary{{"a", 2}, {"c", 3}});
  // Stops the test on failure, since the lines below dereference the result.
  ASSERT_TRUE(merged);
  // The key "a" is in both inputs, so two entries plus two entries give three, not four.
  EXPECT_EQ(merged->size(), 3u);
  EXPECT_EQ(intAt(merged, "a"), 2);
  EXPECT_EQ(intAt(merged, "b"), 1);
  EXPECT_EQ(intAt(merged, "c"), 3);
  // A request of none clears the level; an empty request keeps it.
  EXPECT_FALSE(modulekit::mergedContext(AnyDictionary{{"a", 1}}, std::nullopt));
  EXPECT_EQ(modulekit::mergedContext(AnyDictionary{{"a", 1}}, AnyDictionary{})->size(), 1u);
  // A level of none takes the request as it is.
  EXPECT_EQ(intAt(modulekit::mergedContext(std::nullopt, AnyDictionary{{"x", 7}}), "x"), 7);
  EXPECT_FALSE(modulekit::mergedContext(std::nullopt, std::nullopt));
}

// The type of the value counts, not its truthiness: a bool or a Number made from a bool can be
// true, while Number(1) and the text "true" read as false. A missing key, an empty map and no map
// also read as false.
TEST(NavigationContextTest, NavigatorFlagsAreTrueOnlyForATrueBool) {
  const auto& key = modulekit::NavigatorContext::MakeKeyAndOrderFront;
  struct Case {
    ContextDictionary context;
    bool expected;
  };
  const Case cases[] = {
      {AnyDictionary{{key, Number(true)}}, true},
      {AnyDictionary{{key, true}}, true},
      {AnyDictionary{{key, Number(false)}}, false},
      {AnyDictionary{{key, std::string("true")}}, false},
      {AnyDictionary{{key, Number(1)}}, false},
      {AnyDictionary{{"other", Number(true)}}, false},
      {AnyDictionary{}, false},
      {std::nullopt, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The cases have no labels, so the index identifies a failure; case 4 is Number(1).
    EXPECT_EQ(modulekit::navigatorContextFlag(cases[i].context, key), cases[i].expected) << "case " << i;
  }
}

TEST(NavigationContextTest, OnlyATransitionValueOverridesTheTransition) {
  const auto& key = modulekit::NavigatorContext::WindowTransitionOptionsKey;
  auto slide = modulekit::Transition::slideForward(0.4);
  EXPECT_EQ(modulekit::navigatorContextTransition(AnyDictionary{{key, slide}}), slide);
  // The key is present here but its value is empty, which must read the same as having no
  // override.
  EXPECT_FALSE(modulekit::navigatorContextTransition(AnyDictionary{{key, std::any()}}));
  // A bare preset is a different type from Transition, so it is ignored until wrapped in one.
  EXPECT_FALSE(modulekit::navigatorContextTransition(AnyDictionary{{key, modulekit::TransitionOptions::slideUp}}));
  EXPECT_FALSE(modulekit::navigatorContextTransition(std::nullopt));
}

// The strings follow no single pattern, with dots, slashes and differing prefixes, so they cannot
// be derived from the C++ names.
TEST(RouteIdentifiersTest, KeepTheirExactStrings) {
  namespace Route = modulekit::Route;
  EXPECT_EQ(modulekit::NavigatorID::MainNavigatorID, "ModuleKit.MainNavigatorID");
  EXPECT_EQ(modulekit::MainNavigatorRoute::UnknownRoute, "ModuleKit.MainNavigatorRoute.UnknownRoute");
  EXPECT_EQ(modulekit::MainNavigatorRoute::CurrentRoute, "ModuleKit.MainNavigatorRoute.CurrentRoute");
  EXPECT_EQ(Route::IPMChangelog::Changelog, "IMPStuff.Changelog");
  EXPECT_EQ(modulekit::NavigatorID::IPMExtras, "Simulator/IPMExtras");
  EXPECT_EQ(Route::Scanning::Scans, "Scans");
  EXPECT_NE(Route::Scanning::Scans, Route::Scanning::Progress);
  EXPECT_EQ(Route::Firewall::Firewall, "FW");
  EXPECT_EQ(Route::Firewall::MapView, "FW.MapView");
  EXPECT_EQ(Route::UnknownRoute::Preferences, "UnknownRoute/Preferences");
  EXPECT_EQ(Route::CurrentRoute::Dummy, "CurrentRoute/Dummy");
  EXPECT_EQ(Route::PreferencesContextKeys::ShowSection, "PreferencesContextKeys/ShowSection");
  EXPECT_EQ(modulekit::NavigationContextLoginCreateAccountKey::useLogin, "LoginOrCreateAccount.useLogin");
  EXPECT_EQ(modulekit::NavigationContextKeys::weeklySummaryFeatures, "WeeklySummary.features");
}

}  // namespace
