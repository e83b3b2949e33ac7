// A user-interface plug-in; ships the images "shared" (also shipped by FirstScreens) and "second". It owns
// a window of its own with two routes at the same depth.

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace secondscreens {

class SecondScreensModule : public fixtures::RecordingUIModule {
 public:
  SecondScreensModule() : RecordingUIModule("SecondScreens") {}

  std::map<std::string, modulekit::WindowControllerMappingEntry> windowControllerMapping() const override {
    return {{"second.window",
             {modulekit::RouteUsageType::reuse,
              modulekit::navigatorType<fixtures::FixtureNavigator>(),
              {"second.unknown", "second.current"}}}};
  }

  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override {
    return {
        {"Second/Page", fixtures::screenRoute("second.window", "second.page")},
        {"Second/Other", fixtures::screenRoute("second.window", "second.other")},
    };
  }

  fixtures::VerifierTables verifierTables() const override {
    return {"", {{"second.unknown", "Second/Page"}}, {{"Second/Twice", "First/Home"}}};
  }
};

}  // namespace secondscreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<secondscreens::SecondScreensModule>("SecondScreens.SecondScreensModule");
}
