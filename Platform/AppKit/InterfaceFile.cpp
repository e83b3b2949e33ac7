#include "Platform/AppKit/InterfaceFile.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/JSON.h"

namespace appkit {

namespace {

namespace json = foundation::json;

double requireCoordinate(const nlohmann::json& object, std::string_view key) {
  double value = json::requireDouble(object, key);
  if (!std::isfinite(value)) {
    json::PathScope scope(key);
    json::fail(foundation::JSONError::Code::valueOutOfRange, "expected a finite number");
  }
  return value;
}

double requireLength(const nlohmann::json& object, std::string_view key) {
  double value = requireCoordinate(object, key);
  if (value < 0) {
    json::PathScope scope(key);
    json::fail(foundation::JSONError::Code::valueOutOfRange,
               "expected a length of 0 or more, found " + nlohmann::json(value).dump());
  }
  return value;
}

void requireOnlyKeys(const nlohmann::json& object, std::initializer_list<std::string_view> keys) {
  if (!object.is_object()) {
    json::fail(foundation::JSONError::Code::typeMismatch, "expected an object, found " + json::kindName(object));
  }
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (auto candidate : keys) known = known || candidate == key;
    if (!known) {
      json::PathScope scope(key);
      json::fail(foundation::JSONError::Code::unknownValue, "unknown key");
    }
  }
}

Size readSize(const nlohmann::json& object) {
  requireOnlyKeys(object, {"width", "height"});
  return Size{requireLength(object, "width"), requireLength(object, "height")};
}

Rect readRect(const nlohmann::json& object) {
  requireOnlyKeys(object, {"x", "y", "width", "height"});
  return Rect(requireCoordinate(object, "x"), requireCoordinate(object, "y"), requireLength(object, "width"),
              requireLength(object, "height"));
}

}  // namespace

std::string InterfaceFileError::description() const { return file_.empty() ? message_ : file_ + ": " + message_; }

foundation::NSError InterfaceFileError::nsError() const {
  return foundation::NSError(kInterfaceFileErrorDomain, 1, {{foundation::NSLocalizedDescriptionKey, description()}});
}

InterfaceFile InterfaceFile::parse(std::string_view text, const std::string& file) {
  try {
    auto document = foundation::parseJSON(text);
    requireOnlyKeys(document, {"title", "frame", "fittingSize"});
    InterfaceFile result;
    result.title = json::optionalString(document, "title");
    if (const auto* frame = json::find(document, "frame")) {
      json::PathScope scope("frame");
      result.frame = readRect(*frame);
    }
    if (const auto* size = json::find(document, "fittingSize")) {
      json::PathScope scope("fittingSize");
      result.fittingSize = readSize(*size);
    }
    return result;
  } catch (const foundation::JSONError& error) {
    throw InterfaceFileError(file, error.description());
  }
}

std::optional<InterfaceFile> InterfaceFile::load(const foundation::Bundle& bundle, const std::string& name) {
  auto path = bundle.pathForResource(name, kExtension);
  if (!path) return std::nullopt;
  std::ifstream stream(*path, std::ios::binary);
  if (!stream.is_open()) throw InterfaceFileError(*path, "the file cannot be read");
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) throw InterfaceFileError(*path, "the file cannot be read");
  return parse(text.str(), *path);
}

}  // namespace appkit
