#pragma once

// The manifest of a bundle: the "Info.json" file at the top of its folder.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/JSONBox.h"

namespace foundation {

// Domain of the errors of bundles: unreadable manifests and code that fails to load.
inline constexpr const char* kBundleErrorDomain = "Mosaicore.Bundle";

// Codes of `kBundleErrorDomain`.
enum class BundleErrorCode : int {
  invalidManifest = 1,  // the manifest is not a JSON object with the expected kinds of values
  noExecutable = 2,     // the manifest names no executable to load
  loadFailed = 3,       // the dynamic loader refused the executable
  noEntryFunction = 4,  // the executable does not export the plug-in entry function
  entryFailed = 5,      // the entry function threw
};

// The keys a bundle's manifest may carry. Plain value, made by `parse` on any thread.
struct BundleManifest {
  // The file name of the manifest inside a bundle's folder.
  static constexpr const char* kFileName = "Info.json";

  // Reverse-domain identifier of the bundle ("identifier").
  std::optional<std::string> identifier;
  // Registered name of the bundle's principal class ("principalClass").
  std::optional<std::string> principalClass;
  // File name of the shared library inside the bundle's folder ("executable").
  std::optional<std::string> executable;
  // The whole manifest object, for keys of other users (read it with "Platform/Foundation/JSON.h").
  JSONBox object;

  // Parses a manifest's text with the shared strict JSON reader (`parseJSON`: its depth limit, its
  // messages). Throws `NSError` (`kBundleErrorDomain`, `invalidManifest`) with a description of the
  // first problem ("Invalid bundle manifest: ...") when the text is not a JSON object, when a known key
  // holds anything but a non-empty string, or when "executable" is not a plain file name (a path, "." or
  // "..", or a text with a NUL byte).
  static BundleManifest parse(std::string_view text);
};

}  // namespace foundation
