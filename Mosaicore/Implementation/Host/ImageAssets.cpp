#include "Mosaicore/Implementation/Host/ImageAssets.h"

#include <dlfcn.h>

#include <filesystem>

#include "ModuleKit/ImageSearchList.h"

namespace mosaicore {

namespace fs = std::filesystem;

namespace {

// Whether `name` can only name a file directly inside a bundle's resources.
bool isSafeAssetName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The bundle whose loaded code holds `address`: the main bundle for the executable, else the bundle folder
// that holds the shared library (a plug-in's library sits at the top of its bundle), or null.
std::shared_ptr<foundation::Bundle> bundleContaining(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  std::string file = info.dli_fname;
  std::error_code error;
  if (file.empty() || fs::equivalent(file, "/proc/self/exe", error)) return foundation::Bundle::main();
  auto folder = fs::path(file).parent_path();
  if (folder.empty()) return nullptr;
  return foundation::Bundle::atPath(folder.string());
}

}  // namespace

Image::~Image() = default;

std::shared_ptr<Image> Image::inBundle(std::string_view name, const std::shared_ptr<foundation::Bundle>& bundle) {
  if (!bundle || !isSafeAssetName(name)) return nullptr;
  std::string assetName(name);
  auto path = bundle->pathForImageResource(assetName);
  if (!path) return nullptr;
  return std::make_shared<Image>(std::move(assetName), std::move(*path));
}

std::shared_ptr<Image> Image::named(std::string_view name) { return inBundle(name, foundation::Bundle::main()); }

std::shared_ptr<Image> Image::searched(std::string_view name) {
  if (!isSafeAssetName(name)) return nullptr;
  if (auto image = inBundle(name, foundation::Bundle::main())) return image;
  for (const auto& identifier : modulekit::imageSearchList()) {
    if (auto image = inBundle(name, foundation::Bundle::withIdentifier(identifier))) return image;
  }
  return nullptr;
}

std::shared_ptr<Image> Image::inBundleOfClass(std::string_view name, const std::type_info& bundleClass) {
  if (!isSafeAssetName(name)) return nullptr;
  return inBundle(name, bundleContaining(&bundleClass));
}

std::shared_ptr<Image> Image::inBundleWithIdentifier(std::string_view name, const std::string& bundleIdentifier) {
  if (!isSafeAssetName(name)) return nullptr;
  return inBundle(name, foundation::Bundle::withIdentifier(bundleIdentifier));
}

}  // namespace mosaicore
