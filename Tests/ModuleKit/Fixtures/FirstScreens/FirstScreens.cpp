// A user-interface plug-in; ships the images "shared" and "first".

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace firstscreens {

class FirstScreensModule : public fixtures::RecordingUIModule {
 public:
  FirstScreensModule() : RecordingUIModule("FirstScreens") {}
};

}  // namespace firstscreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<firstscreens::FirstScreensModule>("FirstScreens.FirstScreensModule");
}
