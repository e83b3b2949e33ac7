#pragma once

// Image assets found by name across the application's bundles: the main bundle first, then the bundles of
// the module host's image search list (the user-interface plug-ins in load order, then the bundles the
// application adds).
//
// An asset is an image resource file in a bundle's "Resources" folder, named by the asset name with an
// image extension ("shield.png"). An asset identifier is any value whose raw value is text: a string, an
// identifier type made with `foundation::StringIdentifier`, or an enumeration with text raw values:
//
//   enum class DashboardImages { shieldOK, shieldAlert };   // with a text EnumTraits table
//   auto image = mosaicore::Image::image(DashboardImages::shieldOK);
//
// Names that could leave a bundle's resources (containing "/", ".." or a NUL character) never match an
// asset. Every function here may be called from any thread.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// A value that names an image asset by its raw text.
template <class T>
concept AssetIdentifier = std::convertible_to<const T&, std::string_view> || foundation::StringIdentifierType<T> ||
    (foundation::RawRepresentableEnum<T>&& std::is_same_v<foundation::RawValueType<T>, std::string>);

// The asset name an identifier stands for.
template <AssetIdentifier T>
std::string assetName(const T& identifier) {
  if constexpr (std::convertible_to<const T&, std::string_view>) {
    return std::string(std::string_view(identifier));
  } else if constexpr (foundation::StringIdentifierType<T>) {
    return identifier.rawValue;
  } else {
    return foundation::rawValue(identifier);
  }
}

// An image of the headless user interface: the asset it was found as and the file that holds it. The
// pixels are left to whatever renders the file. Immutable; any thread.
class Image : public foundation::Object {
 public:
  Image(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
  ~Image() override;

  // The asset name the image was looked up with.
  const std::string& name() const { return name_; }
  // The absolute path of the image file.
  const std::string& path() const { return path_; }

  // The platform's image of that name: the application's own (its main bundle's), or null. The system has
  // no named images of its own on this platform.
  template <AssetIdentifier T>
  static std::shared_ptr<Image> assetIdentifier(const T& assetIdentifier) {
    return named(assetName(assetIdentifier));
  }
  // The image of that name in the main bundle, else in the first bundle of the image search list that
  // has one (bundles that cannot be found are skipped), else null.
  template <AssetIdentifier T>
  static std::shared_ptr<Image> image(const T& assetIdentifier) {
    return searched(assetName(assetIdentifier));
  }
  // The image of that name in the bundle whose code holds the class `bundleClass` (the main bundle for a
  // class of the application itself, a plug-in bundle for a class of its library), or null. The bundle is
  // found from where the class's type information lives, so pass `typeid` of a class of the calling
  // module: a plug-in's classes are its own, but the type information of a class of a shared library
  // that the executable also uses may have been copied into the executable by the dynamic linker.
  template <AssetIdentifier T>
  static std::shared_ptr<Image> image(const T& assetIdentifier, const std::type_info& bundleClass) {
    return inBundleOfClass(assetName(assetIdentifier), bundleClass);
  }
  // The image of that name in the bundle with the identifier `bundleIdentifier`, or null when there is no
  // such bundle or no such image.
  template <AssetIdentifier T>
  static std::shared_ptr<Image> image(const T& assetIdentifier, const std::string& bundleIdentifier) {
    return inBundleWithIdentifier(assetName(assetIdentifier), bundleIdentifier);
  }

  // The image of that name in `bundle`, or null. Null when `bundle` is null.
  static std::shared_ptr<Image> inBundle(std::string_view name, const std::shared_ptr<foundation::Bundle>& bundle);

 private:
  static std::shared_ptr<Image> named(std::string_view name);
  static std::shared_ptr<Image> searched(std::string_view name);
  static std::shared_ptr<Image> inBundleOfClass(std::string_view name, const std::type_info& bundleClass);
  static std::shared_ptr<Image> inBundleWithIdentifier(std::string_view name, const std::string& bundleIdentifier);

  std::string name_;
  std::string path_;
};

// What an image asset offers: its image. Any thread.
class ImageAssetsProtocol : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<Image> image() const = 0;
};

// The image of an asset of the application's own, looked up with `Image::assetIdentifier`: what an
// enumeration of asset names answers for its image. The asset must exist; a missing one is a programming
// error that stops the process.
template <AssetIdentifier T>
std::shared_ptr<Image> image(const T& assetIdentifier) {
  auto name = assetName(assetIdentifier);
  auto found = Image::assetIdentifier(name);
  if (!found) foundation::fatalError("The image asset \"" + name + "\" does not exist");
  return found;
}

}  // namespace mosaicore
