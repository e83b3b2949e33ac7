// A plug-in whose entry function registers no class, so the principal class its manifest names (if any)
// is never found.

#include "Platform/Foundation/Bundle.h"

MOSAICORE_PLUGIN_ENTRY(registry) { (void)registry; }
