// A user-interface plug-in; ships the images "shared" (also shipped by FirstScreens) and "second".

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace secondscreens {

class SecondScreensModule : public fixtures::RecordingUIModule {
 public:
  SecondScreensModule() : RecordingUIModule("SecondScreens") {}
};

}  // namespace secondscreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<secondscreens::SecondScreensModule>("SecondScreens.SecondScreensModule");
}
