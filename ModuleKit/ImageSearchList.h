#pragma once

// The bundles searched for an image after the main bundle: the identifiers of the user-interface plug-ins
// in load order, then those an application adds. Process-wide; usable from any thread.

#include <string>
#include <vector>

namespace modulekit {

// The identifiers in search order, each once.
std::vector<std::string> imageSearchList();
// Appends `bundleIdentifier` unless the list already holds it.
void addToImageSearchList(const std::string& bundleIdentifier);

}  // namespace modulekit
