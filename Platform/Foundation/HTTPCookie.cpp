#include "Platform/Foundation/HTTPCookie.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "Platform/Foundation/JSON.h"

namespace foundation {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool holdsNone(std::string_view text, std::string_view refused) {
  for (unsigned char c : text) {
    if (isControl(c) || refused.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

const std::string* find(const HTTPCookieProperties& properties, const std::string& key) {
  auto found = properties.find(key);
  return found == properties.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> parseFinite(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string shortestText(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

bool HTTPCookie::isToken(std::string_view text) {
  if (text.empty()) return false;
  static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || kSeparators.find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<HTTPCookie> HTTPCookie::cookie(const HTTPCookieProperties& properties, Date now) {
  const std::string* name = find(properties, HTTPCookiePropertyKey::name);
  const std::string* value = find(properties, HTTPCookiePropertyKey::value);
  const std::string* domain = find(properties, HTTPCookiePropertyKey::domain);
  const std::string* path = find(properties, HTTPCookiePropertyKey::path);
  if (!name || !value || !domain || !path) return std::nullopt;
  if (!isToken(*name)) return std::nullopt;
  // Bytes above 0x7F are allowed in values and domains: servers send UTF-8 there.
  if (!holdsNone(*value, " \";\\")) return std::nullopt;
  if (domain->empty() || !holdsNone(*domain, " ;")) return std::nullopt;
  if (path->empty() || path->front() != '/' || !holdsNone(*path, ";")) return std::nullopt;

  HTTPCookie cookie;
  cookie.name_ = *name;
  cookie.value_ = *value;
  cookie.domain_ = *domain;
  cookie.path_ = *path;
  if (const std::string* version = find(properties, HTTPCookiePropertyKey::version)) {
    auto number = parseInteger(*version);
    if (!number || *number < 0 || *number > 1) return std::nullopt;
    cookie.version_ = static_cast<int>(*number);
  }
  if (const std::string* maximumAge = find(properties, HTTPCookiePropertyKey::maximumAge)) {
    auto seconds = parseInteger(*maximumAge);
    if (!seconds) return std::nullopt;
    cookie.expiresDate_ = now.addingTimeInterval(static_cast<double>(*seconds));
  } else if (const std::string* expires = find(properties, HTTPCookiePropertyKey::expires)) {
    auto seconds = parseFinite(*expires);
    if (!seconds) return std::nullopt;
    cookie.expiresDate_ = Date{*seconds};
  }
  if (const std::string* secure = find(properties, HTTPCookiePropertyKey::secure)) cookie.secure_ = *secure != "FALSE";
  if (const std::string* httpOnly = find(properties, HTTPCookiePropertyKey::httpOnly)) {
    cookie.httpOnly_ = *httpOnly != "FALSE";
  }
  return cookie;
}

HTTPCookieProperties HTTPCookie::properties() const {
  HTTPCookieProperties properties{
      {HTTPCookiePropertyKey::name, name_},
      {HTTPCookiePropertyKey::value, value_},
      {HTTPCookiePropertyKey::domain, domain_},
      {HTTPCookiePropertyKey::path, path_},
      {HTTPCookiePropertyKey::version, std::to_string(version_)},
  };
  if (expiresDate_) properties[HTTPCookiePropertyKey::expires] = shortestText(expiresDate_->timeIntervalSince1970);
  if (secure_) properties[HTTPCookiePropertyKey::secure] = "TRUE";
  if (httpOnly_) properties[HTTPCookiePropertyKey::httpOnly] = "TRUE";
  return properties;
}

std::map<std::string, std::string> HTTPCookie::requestHeaderFields(const std::vector<HTTPCookie>& cookies) {
  if (cookies.empty()) return {};
  std::string header;
  for (const HTTPCookie& cookie : cookies) {
    if (!header.empty()) header += "; ";
    header += cookie.name_;
    header += '=';
    header += cookie.value_;
  }
  return {{"Cookie", std::move(header)}};
}

void to_json(nlohmann::json& j, const HTTPCookie& cookie) {
  j = nlohmann::json::object();
  for (const auto& [key, value] : cookie.properties()) j[key] = value;
}

HTTPCookie cookieFromJSON(const nlohmann::json& j) {
  auto properties = json::get<std::map<std::string, std::string>>(j);
  auto cookie = HTTPCookie::cookie(properties, Date{0});
  if (!cookie) json::fail(JSONError::Code::typeMismatch, "expected the properties of a cookie");
  return *cookie;
}

}  // namespace foundation
