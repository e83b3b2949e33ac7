// A plug-in whose principal class adopts no module protocol.

#include "Platform/Foundation/Bundle.h"

namespace notamodule {

class PlainObject : public foundation::Object {};

}  // namespace notamodule

MOSAICORE_PLUGIN_ENTRY(registry) { registry.registerClass<notamodule::PlainObject>("NotAModule.PlainObject"); }
