// A user-interface plug-in; ships the images "shared" and "first". It owns the main window, with a chain
// of routes of increasing depth, and a one-shot alert window.

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace firstscreens {

using modulekit::MainNavigatorRoute::CurrentRoute;
using modulekit::MainNavigatorRoute::UnknownRoute;
using modulekit::NavigatorID::MainNavigatorID;

class FirstScreensModule : public fixtures::RecordingUIModule {
 public:
  FirstScreensModule() : RecordingUIModule("FirstScreens") {}

  std::map<std::string, modulekit::WindowControllerMappingEntry> windowControllerMapping() const override {
    return {
        {MainNavigatorID,
         {modulekit::RouteUsageType::reuse,
          modulekit::navigatorType<fixtures::FixtureNavigator>(),
          {UnknownRoute, CurrentRoute}}},
        {"first.alert",
         {modulekit::RouteUsageType::oneShot,
          modulekit::navigatorType<fixtures::FixtureNavigator>(),
          {"first.alert.unknown", "first.alert.current"}}},
    };
  }

  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override {
    return {
        {"First/Home", fixtures::screenRoute(MainNavigatorID, "home")},
        {"First/Details", fixtures::screenRoute(MainNavigatorID, "home.details")},
        {"First/Sibling", fixtures::screenRoute(MainNavigatorID, "home.sibling")},
        {"First/L2", fixtures::screenRoute(MainNavigatorID, "home.l2")},
        {"First/L3", fixtures::screenRoute(MainNavigatorID, "home.l3")},
        {"First/L4", fixtures::screenRoute(MainNavigatorID, "home.l4")},
        {"First/L5", fixtures::screenRoute(MainNavigatorID, "home.l5")},
        {"First/Alert", fixtures::screenRoute("first.alert", "alert", modulekit::RouteUsageType::oneShot)},
    };
  }

  std::map<std::string, int> routeDepthMapping() const override {
    return {{"First/Details", 1}, {"First/Sibling", 1}, {"First/L2", 2},
            {"First/L3", 3},      {"First/L4", 4},      {"First/L5", 5}};
  }

  fixtures::VerifierTables verifierTables() const override {
    return {"",
            {{UnknownRoute, "First/Home"}, {"first.alert.unknown", "First/Alert"}},
            {{"First/Moved", "Second/Page"}, {"First/Self", "First/Self"}, {"First/Twice", "Second/Twice"}}};
  }
};

}  // namespace firstscreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<firstscreens::FirstScreensModule>("FirstScreens.FirstScreensModule");
}
