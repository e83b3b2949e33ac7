#include "Mosaicore/Implementation/FinderExtension/FinderExtensionMessages.h"

#include "Platform/Foundation/JSON.h"

#include <string_view>

namespace mosaicore {

namespace {

using Code = FinderExtensionError::Code;

std::string_view caseName(Code code) {
  switch (code) {
    case Code::encodingFailed:
      return "encodingFailed";
    case Code::decodingFailed:
      return "decodingFailed";
    case Code::serviceNotAvailable:
      return "serviceNotAvailable";
    case Code::assetsNotAvailable:
      return "assetsNotAvailable";
    case Code::invalidInput:
      return "invalidInput";
  }
  return "unknown";
}

std::string sizeMessage(std::size_t size) {
  return "a message of " + std::to_string(size) + " bytes is larger than the limit of " +
         std::to_string(kFinderExtensionMaximumMessageSize);
}

}  // namespace

std::optional<FinderExtensionError> FinderExtensionError::fromRawValue(std::int64_t rawValue) {
  if (rawValue < 0 || rawValue > static_cast<std::int64_t>(Code::invalidInput)) return std::nullopt;
  return FinderExtensionError(static_cast<Code>(rawValue));
}

std::string FinderExtensionError::description() const {
  std::string text = "FinderExtensionError." + std::string(caseName(code_));
  return detail_.empty() ? text : text + ": " + detail_;
}

foundation::NSError FinderExtensionError::nsError() const {
  return foundation::NSError(kFinderExtensionErrorDomain, rawValue(),
                             {{foundation::NSLocalizedDescriptionKey, description()}});
}

foundation::Data serializeFinderExtensionMessage(const nlohmann::json& message) {
  std::string text;
  try {
    text = foundation::serializeJSON(message);
  } catch (const foundation::Error& error) {
    throw FinderExtensionError(Code::encodingFailed, error.description());
  }
  if (text.size() > kFinderExtensionMaximumMessageSize)
    throw FinderExtensionError(Code::encodingFailed, sizeMessage(text.size()));
  return foundation::Data(text.begin(), text.end());
}

nlohmann::json parseFinderExtensionMessage(const foundation::Data& data) {
  // Refused before parsing, so that an oversized message costs nothing to turn away.
  if (data.size() > kFinderExtensionMaximumMessageSize)
    throw FinderExtensionError(Code::invalidInput, sizeMessage(data.size()));
  try {
    return foundation::parseJSON(foundation::charactersOf(data));
  } catch (const foundation::JSONError& error) {
    throw FinderExtensionError(Code::decodingFailed, error.description());
  }
}

}  // namespace mosaicore

// Inside the serializers `json` names nlohmann's type, so the strict helpers go by their full name.

void nlohmann::adl_serializer<mosaicore::FinderExtensionAction>::to_json(
    nlohmann::json& j, const mosaicore::FinderExtensionAction& action) {
  j = nlohmann::json{{"identifier", action.identifier},
                     {"scannerAvailable", action.scannerAvailable},
                     {"actionAvailable", action.actionAvailable}};
}

mosaicore::FinderExtensionAction nlohmann::adl_serializer<mosaicore::FinderExtensionAction>::from_json(
    const nlohmann::json& j) {
  return mosaicore::FinderExtensionAction(
      foundation::json::get<mosaicore::FinderExtensionActionIdentifier>(j, "identifier"),
      foundation::json::requireBool(j, "scannerAvailable"), foundation::json::requireBool(j, "actionAvailable"));
}

void nlohmann::adl_serializer<mosaicore::FinderExtensionAssets>::to_json(
    nlohmann::json& j, const mosaicore::FinderExtensionAssets& assets) {
  j = nlohmann::json{{"title", assets.title}};
  if (assets.imageBase64Encoded) j["imageBase64Encoded"] = *assets.imageBase64Encoded;
}

mosaicore::FinderExtensionAssets nlohmann::adl_serializer<mosaicore::FinderExtensionAssets>::from_json(
    const nlohmann::json& j) {
  return mosaicore::FinderExtensionAssets(foundation::json::requireString(j, "title"),
                                          foundation::json::optionalString(j, "imageBase64Encoded"));
}

void nlohmann::adl_serializer<mosaicore::FinderExtensionError>::to_json(nlohmann::json& j,
                                                                        const mosaicore::FinderExtensionError& error) {
  j = error.rawValue();
}

mosaicore::FinderExtensionError nlohmann::adl_serializer<mosaicore::FinderExtensionError>::from_json(
    const nlohmann::json& j) {
  auto raw = foundation::json::get<std::int64_t>(j);
  if (auto error = mosaicore::FinderExtensionError::fromRawValue(raw)) return *error;
  foundation::json::fail(foundation::JSONError::Code::unknownValue,
                         "expected an error code from 0 to 4, found " + j.dump());
}
