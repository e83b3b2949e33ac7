#pragma once

// Bundles: folders that hold a manifest, resources and, for a plug-in, a shared library whose classes
// register themselves with the class registry when the library is loaded.
//
// Layout of a plug-in "<Name>.framework/": "Info.json" (identifier, principal class, executable file
// name), the shared library, and "Resources/". The main bundle is the application's folder; its plug-ins
// live in "<main>/PlugIns".

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/BundleManifest.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/Object.h"

namespace foundation {

// The name of the one function a plug-in library exports; the bundle calls it once, after loading the
// library, with the process's class registry.
inline constexpr const char* kPluginEntryFunctionName = "MosaicorePluginRegister";
using PluginEntryFunction = void (*)(ClassRegistry& registry);

// Defines a plug-in's entry function: `MOSAICORE_PLUGIN_ENTRY(registry) { registry.registerClass<X>("M.X"); }`.
#define MOSAICORE_PLUGIN_ENTRY(registry)                                          \
  extern "C" __attribute__((visibility("default"))) void MosaicorePluginRegister( \
      ::foundation::ClassRegistry& registry);                                     \
  extern "C" __attribute__((visibility("default"))) void MosaicorePluginRegister(::foundation::ClassRegistry& registry)

// A bundle folder with its manifest, its resources and its code. One object per folder; usable from any
// thread.
class Bundle : public Object, public std::enable_shared_from_this<Bundle> {
 public:
  // The application's bundle: the folder given to `setMain`, else the folder of the running executable.
  // Its manifest is optional (a main bundle without one has no identifier and no principal class).
  static std::shared_ptr<Bundle> main();
  // Makes the folder at `path` the main bundle; later calls of `main()` answer it.
  static void setMain(const std::string& path);
  // The bundle in the folder at `path`, or null when there is no folder there or its manifest is missing
  // or invalid. Opening the same folder again answers the same object.
  static std::shared_ptr<Bundle> atPath(const std::string& path);
  // `atPath(path)` that, when it answers null, sets `failure` to why: no folder, a missing or unreadable
  // "Info.json", or the manifest parser's description of what is wrong with it.
  static std::shared_ptr<Bundle> atPath(const std::string& path, std::string& failure);
  // The bundle whose identifier is `identifier`: the main bundle, a bundle opened so far, else one of the
  // main bundle's plug-ins ("<main>/PlugIns/*", opened now); null when none has it.
  static std::shared_ptr<Bundle> withIdentifier(const std::string& identifier);

  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // The bundle's folder, absolute.
  const std::string& bundlePath() const { return path_; }
  const std::optional<std::string>& bundleIdentifier() const { return manifest_.identifier; }
  const BundleManifest& manifest() const { return manifest_; }
  // "<bundle>/PlugIns".
  std::string builtInPlugInsPath() const;
  // "<bundle>/Resources".
  std::string resourcePath() const;
  // The shared library named by the manifest, or none.
  std::optional<std::string> executablePath() const;

  // True once the bundle's code is loaded (the main bundle's code always is).
  bool isLoaded() const;
  // Loads the library with the dynamic loader (immediate binding, symbols kept local) and calls its
  // entry function once. Libraries are never unloaded. Throws `NSError` of `kBundleErrorDomain`; the
  // description of a loader failure is the loader's own text. Loading a loaded bundle does nothing.
  void loadAndReturnError();
  // `loadAndReturnError()` that answers whether the code is loaded.
  bool load();

  // The class named by the manifest's "principalClass", loading the code first; null when the manifest
  // names none, the code fails to load or no such class is registered.
  std::shared_ptr<const ClassInfo> principalClass();

  // "<Resources>/<name>.<type>" (or "<name>" when `type` is empty) when that file exists.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
  // The image resource called `name`: the file itself when `name` has an extension, else the first
  // existing file with one of the usual image extensions.
  std::optional<std::string> pathForImageResource(const std::string& name) const;

 private:
  Bundle(std::string path, BundleManifest manifest, bool isMain);

  std::string path_;
  BundleManifest manifest_;
  bool isMain_;
  mutable std::mutex loadMutex_;  // serialises loading; the entry function runs under it
  bool loaded_ = false;
};

}  // namespace foundation
