// A user-interface plug-in whose manifest has no identifier.

#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"

namespace anonymousscreens {

class AnonymousScreensModule : public fixtures::RecordingUIModule {
 public:
  AnonymousScreensModule() : RecordingUIModule("AnonymousScreens") {}
};

}  // namespace anonymousscreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<anonymousscreens::AnonymousScreensModule>("AnonymousScreens.AnonymousScreensModule");
}
