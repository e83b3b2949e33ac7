#pragma once

// Interface files: the optional JSON resource, named after a window controller's or view controller's
// class, that describes the window or view it loads. A missing file means the defaults; a file that is
// there must be valid.
//
//   {
//     "title": "Preferences",                                        windows: the title
//     "frame": {"x": 0, "y": 0, "width": 640, "height": 480},        the window's or view's frame
//     "fittingSize": {"width": 640, "height": 520}                   views: the size the view would like
//   }
//
// Every key is optional; any other key is an error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/Geometry.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"

namespace appkit {

inline constexpr const char* kInterfaceFileErrorDomain = "Mosaicore.InterfaceFileError";

// An interface file that cannot be read or does not describe a window or a view.
class InterfaceFileError : public foundation::ErrorBase<InterfaceFileError> {
 public:
  InterfaceFileError(std::string file, std::string message) : file_(std::move(file)), message_(std::move(message)) {}

  // The file's path, or empty for text that came from elsewhere.
  const std::string& file() const { return file_; }
  const std::string& message() const { return message_; }
  // "<file>: <message>".
  std::string description() const override;
  foundation::NSError nsError() const override;

 private:
  std::string file_;
  std::string message_;
};

// What an interface file describes. Plain value; any thread.
struct InterfaceFile {
  std::optional<std::string> title;
  std::optional<Rect> frame;
  std::optional<Size> fittingSize;

  // The file extension of interface files in a bundle's resources.
  static constexpr const char* kExtension = "json";

  // Reads the text of an interface file; throws `InterfaceFileError` naming `file` and the faulty key.
  static InterfaceFile parse(std::string_view text, const std::string& file = {});
  // The interface file "<name>.json" of the bundle's resources, or none when the bundle has none. Throws
  // `InterfaceFileError` when the file cannot be read or is not valid.
  static std::optional<InterfaceFile> load(const foundation::Bundle& bundle, const std::string& name);
};

}  // namespace appkit
