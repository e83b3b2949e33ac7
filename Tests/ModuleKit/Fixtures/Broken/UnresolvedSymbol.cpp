// A plug-in library that needs a function nothing provides: immediate binding refuses to load it.

#include "Platform/Foundation/Bundle.h"

extern "C" void mosaicoreFixtureMissingFunction();

MOSAICORE_PLUGIN_ENTRY(registry) {
  (void)registry;
  mosaicoreFixtureMissingFunction();
}
