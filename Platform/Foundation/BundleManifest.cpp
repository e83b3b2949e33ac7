#include "Platform/Foundation/BundleManifest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

[[noreturn]] void invalid(const std::string& why) {
  throw NSError(kBundleErrorDomain, static_cast<std::int64_t>(BundleErrorCode::invalidManifest),
                {{NSLocalizedDescriptionKey, std::string("Invalid bundle manifest: ") + why}});
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (!it->is_string()) invalid(std::string("\"") + key + "\" is not a string");
  auto value = it->get<std::string>();
  if (value.empty()) invalid(std::string("\"") + key + "\" is empty");
  return value;
}

}  // namespace

BundleManifest BundleManifest::parse(std::string_view text) {
  nlohmann::json object;
  try {
    object = parseJSON(text);
  } catch (const JSONError& error) {
    invalid(error.description());
  }
  if (!object.is_object()) invalid("the manifest is not a JSON object");

  BundleManifest manifest;
  manifest.identifier = stringMember(object, "identifier");
  manifest.principalClass = stringMember(object, "principalClass");
  manifest.executable = stringMember(object, "executable");
  // The system would load the file named by the text before the NUL.
  if (manifest.executable && containsNUL(*manifest.executable)) invalid("\"executable\" contains a NUL byte");
  // The executable is loaded from the bundle's own folder: a path would reach outside it.
  if (manifest.executable && (manifest.executable->find('/') != std::string::npos || *manifest.executable == "." ||
                              *manifest.executable == "..")) {
    invalid("\"executable\" is not a file name");
  }
  manifest.object = JSONBox(std::move(object));
  return manifest;
}

}  // namespace foundation
