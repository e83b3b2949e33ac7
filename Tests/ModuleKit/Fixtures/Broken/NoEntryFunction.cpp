// A plug-in library that forgot to export the entry function.

extern "C" __attribute__((visibility("default"))) int mosaicoreFixtureNotTheEntry() { return 1; }
