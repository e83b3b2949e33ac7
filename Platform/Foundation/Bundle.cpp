#include "Platform/Foundation/Bundle.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace foundation {

namespace fs = std::filesystem;

namespace {

std::string absolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  absolute = absolute.lexically_normal();
  // "/a/b/" and "/a/b" are the same folder.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute.string();
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// The manifest of the folder at `path`: none when the folder or its manifest is missing or invalid, and
// then `failure` says which.
std::optional<BundleManifest> readManifest(const std::string& path, std::string& failure) {
  const std::string file = BundleManifest::kFileName;
  std::error_code error;
  if (!fs::is_directory(path, error)) {
    failure = "there is no folder at that path";
    return std::nullopt;
  }
  const auto manifestPath = fs::path(path) / file;
  if (!fs::exists(manifestPath, error)) {
    failure = file + " is missing";
    return std::nullopt;
  }
  auto text = readFile(manifestPath);
  if (!text) {
    failure = file + " cannot be read";
    return std::nullopt;
  }
  try {
    return BundleManifest::parse(*text);
  } catch (const NSError& invalid) {
    failure = file + " is invalid: " + invalid.localizedDescription();
  } catch (const Error& invalid) {
    failure = file + " is invalid: " + invalid.what();
  }
  return std::nullopt;
}

std::optional<BundleManifest> readManifest(const std::string& path) {
  std::string failure;
  return readManifest(path, failure);
}

std::string executableFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return absolutePath(".");
  return exe.parent_path().string();
}

NSError bundleError(BundleErrorCode code, std::string description) {
  return NSError(kBundleErrorDomain, static_cast<std::int64_t>(code),
                 {{NSLocalizedDescriptionKey, std::move(description)}});
}

std::string loaderError(const char* fallback) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the loader keeps its message per thread
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string(fallback);
}

struct Registry {
  std::mutex mutex;
  std::shared_ptr<Bundle> main;
  std::map<std::string, std::shared_ptr<Bundle>> byPath;
};

Registry& registry() {
  // Never destroyed: bundles stay valid for code that runs while the process exits.
  static auto* instance = new Registry();
  return *instance;
}

}  // namespace

Bundle::Bundle(std::string path, BundleManifest manifest, bool isMain)
    : path_(std::move(path)), manifest_(std::move(manifest)), isMain_(isMain), loaded_(isMain) {}

std::shared_ptr<Bundle> Bundle::main() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.main) {
    auto path = executableFolder();
    r.main = std::shared_ptr<Bundle>(new Bundle(path, readManifest(path).value_or(BundleManifest{}), true));
  }
  return r.main;
}

void Bundle::setMain(const std::string& path) {
  auto absolute = absolutePath(path);
  auto bundle = std::shared_ptr<Bundle>(new Bundle(absolute, readManifest(absolute).value_or(BundleManifest{}), true));
  std::shared_ptr<Bundle> previous;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  previous = std::move(r.main);
  r.main = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& path) {
  std::string failure;
  return atPath(path, failure);
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& path, std::string& failure) {
  auto absolute = absolutePath(path);
  auto& r = registry();
  {
    std::lock_guard lock(r.mutex);
    auto it = r.byPath.find(absolute);
    if (it != r.byPath.end()) return it->second;
  }
  auto manifest = readManifest(absolute, failure);
  if (!manifest) return nullptr;
  auto bundle = std::shared_ptr<Bundle>(new Bundle(absolute, std::move(*manifest), false));
  std::lock_guard lock(r.mutex);
  // Another thread may have opened the same folder meanwhile: keep the first object.
  return r.byPath.emplace(absolute, bundle).first->second;
}

std::shared_ptr<Bundle> Bundle::withIdentifier(const std::string& identifier) {
  auto mainBundle = main();
  if (mainBundle->bundleIdentifier() == identifier) return mainBundle;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [path, bundle] : r.byPath) {
      if (bundle->bundleIdentifier() == identifier) return bundle;
    }
  }
  // Not opened yet: the application's plug-ins, in name order; folders that are no bundle are skipped.
  std::error_code error;
  std::vector<fs::path> plugIns;
  for (fs::directory_iterator it(mainBundle->builtInPlugInsPath(), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kindError;
    if (it->is_directory(kindError)) plugIns.push_back(it->path());
  }
  std::sort(plugIns.begin(), plugIns.end());
  for (const auto& folder : plugIns) {
    auto bundle = atPath(folder.string());
    if (bundle && bundle->bundleIdentifier() == identifier) return bundle;
  }
  return nullptr;
}

std::string Bundle::builtInPlugInsPath() const { return (fs::path(path_) / "PlugIns").string(); }

std::string Bundle::resourcePath() const { return (fs::path(path_) / "Resources").string(); }

std::optional<std::string> Bundle::executablePath() const {
  if (!manifest_.executable) return std::nullopt;
  return (fs::path(path_) / *manifest_.executable).string();
}

bool Bundle::isLoaded() const {
  std::lock_guard lock(loadMutex_);
  return loaded_;
}

void Bundle::loadAndReturnError() {
  std::lock_guard lock(loadMutex_);
  if (loaded_) return;
  auto executable = executablePath();
  if (!executable) {
    throw bundleError(BundleErrorCode::noExecutable, "The bundle at " + path_ + " names no executable in its manifest");
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the loader keeps its message per thread
  dlerror();  // clear a stale message
  void* handle = dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw bundleError(BundleErrorCode::loadFailed, loaderError("the library could not be loaded"));
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the loader keeps its message per thread
  dlerror();
  void* symbol = dlsym(handle, kPluginEntryFunctionName);
  if (symbol == nullptr) {
    throw bundleError(BundleErrorCode::noEntryFunction, loaderError("the entry function is missing"));
  }
  auto entry = reinterpret_cast<PluginEntryFunction>(symbol);  // NOLINT: the loader hands out void*
  try {
    entry(ClassRegistry::shared());
  } catch (const std::exception& error) {
    throw bundleError(BundleErrorCode::entryFailed,
                      std::string("The entry function of ") + *executable + " failed: " + error.what());
  } catch (...) {
    throw bundleError(BundleErrorCode::entryFailed, "The entry function of " + *executable + " failed");
  }
  loaded_ = true;
}

bool Bundle::load() {
  try {
    loadAndReturnError();
    return true;
  } catch (const Error&) {
    return false;
  }
}

std::shared_ptr<const ClassInfo> Bundle::principalClass() {
  if (!manifest_.principalClass) return nullptr;
  if (!load()) return nullptr;
  return ClassRegistry::shared().classNamed(*manifest_.principalClass);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
  if (name.empty()) return std::nullopt;
  auto file = fs::path(resourcePath()) / (type.empty() ? name : name + "." + type);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file.string();
}

std::optional<std::string> Bundle::pathForImageResource(const std::string& name) const {
  if (fs::path(name).has_extension()) {
    if (auto path = pathForResource(name, "")) return path;
  }
  static const char* const kImageExtensions[] = {"png", "jpg", "jpeg", "gif", "tiff",
                                                 "tif", "bmp", "svg",  "pdf", "icns"};
  for (const char* extension : kImageExtensions) {
    if (auto path = pathForResource(name, extension)) return path;
  }
  return std::nullopt;
}

}  // namespace foundation
