#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"

#include <cstdio>
#include <string_view>

#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"

namespace ipmcontent {

namespace {

constexpr const char* kParse = "parse(content:features:logger:)";
constexpr const char* kParseKoCommand = "parseKoCommand(_:params:logger:)";
constexpr const char* kParseNapi = "parseNapi(_:params:features:logger:)";

// Every piece between occurrences of `separator`, empty pieces included.
std::vector<std::string> components(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::vector<std::string> nonEmptyPieces(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) at = text.size();
    if (at > start) pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  return pieces;
}

// A list of texts as log lines show it: ["a", "b \"quoted\""], with quotes, backslashes and control
// characters escaped so that a server's text cannot break the line.
std::string describe(const std::vector<std::string>& texts) {
  std::string result = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) result += ", ";
    result += '"';
    for (unsigned char c : texts[i]) {
      switch (c) {
        case '"':
          result += "\\\"";
          break;
        case '\\':
          result += "\\\\";
          break;
        case '\n':
          result += "\\n";
          break;
        case '\r':
          result += "\\r";
          break;
        case '\t':
          result += "\\t";
          break;
        case '\0':
          result += "\\0";
          break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
            result += escaped;
          } else {
            result += static_cast<char>(c);
          }
      }
    }
    result += '"';
  }
  return result + "]";
}

// The "route" of a navigation parameter: a non-empty JSON object whose values are all texts.
std::optional<std::string> routeOfParameter(const nlohmann::json& value) {
  if (!value.is_object() || value.empty()) return std::nullopt;
  for (const auto& [key, member] : value.items()) {
    if (!member.is_string()) return std::nullopt;
  }
  auto route = value.find("route");
  if (route == value.end()) return std::nullopt;
  return route->get<std::string>();
}

}  // namespace

std::shared_ptr<IPMContentGeneralActionProtocol> IPMContentGeneralActionValidator::parse(
    const IPMContentMetadataProtocol& content, const IPMContentValidatorsRegistrator& features, IPMLogger& logger) {
  const IPMContentAction& action = content.action();
  std::vector<std::string> pieces = components(action.function, "::");
  if (pieces.size() != 2) {
    logger.warning([function = action.function] { return "Invalid function spec " + function; }, kParse);
    return nullptr;
  }
  if (pieces[0] == "ko_command") return parseKoCommand(pieces[1], action.params, logger);
  if (pieces[0] == "napi") return parseNapi(pieces[1], action.params, features, logger);
  logger.warning([type = pieces[0]] { return "Unknown command type " + type; }, kParse);
  return nullptr;
}

bool IPMContentGeneralActionValidator::isValid(const IPMContentMetadataProtocol& content,
                                               const IPMContentValidatorsRegistrator& features, IPMLogger& logger) {
  return parse(content, features, logger) != nullptr;
}

std::shared_ptr<IPMContentGeneralActionProtocol> IPMContentGeneralActionValidator::parseKoCommand(
    const std::string& rest, const std::vector<std::string>& params, IPMLogger& logger) {
  std::vector<std::string> pieces = nonEmptyPieces(rest, ':');
  // The function and the element are required; the value after them is optional.
  if (pieces.size() < 2) {
    logger.warning([rest] { return "Invalid ko_command function " + rest; }, kParseKoCommand);
    return nullptr;
  }
  if (pieces[0] != "show_app_store_window") {
    logger.warning([piece = pieces[0]] { return "Invalid ko_command function " + piece; }, kParseKoCommand);
    return nullptr;
  }
  if (pieces[1] != "135") {
    logger.warning([piece = pieces[1]] { return "Unsupported ipm_elm in ko_command " + piece; }, kParseKoCommand);
    return nullptr;
  }
  if (!params.empty()) {
    logger.warning(
        [piece = pieces[1], params] { return "Unexpected params in ko_command " + piece + ". " + describe(params); },
        kParseKoCommand);
    return nullptr;
  }
  auto action = std::make_shared<IPMContentInterstitialAction>();
  if (pieces.size() == 3) action->params["p_int"] = pieces[2];
  return action;
}

std::shared_ptr<IPMContentGeneralActionProtocol> IPMContentGeneralActionValidator::parseNapi(
    const std::string& function, const std::vector<std::string>& params,
    const IPMContentValidatorsRegistrator& features, IPMLogger& logger) {
  if (function != "app.windowManager.ShowMainWindow") {
    logger.warning([function] { return "Invalid napi function " + function; }, kParseNapi);
    return nullptr;
  }
  auto rejectParams = [&] {
    logger.warning([function, params] { return "Invalid napi function " + function + " params " + describe(params); },
                   kParseNapi);
    return nullptr;
  };
  std::vector<nlohmann::json> values;
  try {
    values = parsedJSONs(params);
  } catch (const foundation::JSONError&) {
    return rejectParams();
  }
  if (values.size() != 1) return rejectParams();
  std::optional<std::string> route = routeOfParameter(values.front());
  if (!route) return rejectParams();

  for (const auto& validator : features.validators()) {
    if (!validator) continue;
    if (auto path = validator->validate(*route)) {
      auto action = std::make_shared<IPMContentNavigateAction>();
      action->route = std::move(*path);
      return action;
    }
  }
  logger.warning([function, route = *route] { return "Invalid napi function " + function + " route " + route; },
                 kParseNapi);
  return nullptr;
}

IPMContentPreDisplayActionValidator::IPMContentPreDisplayActionValidator(
    std::shared_ptr<IPMContentValidatorsRegistrator> features)
    : features_(std::move(features)) {
  if (!features_) foundation::fatalError("IPMContentPreDisplayActionValidator needs the features' validators");
}

bool IPMContentPreDisplayActionValidator::isValid(const IPMContentMetadataProtocol& content, IPMLogger& with) const {
  return IPMContentGeneralActionValidator::isValid(content, *features_, with);
}

}  // namespace ipmcontent
