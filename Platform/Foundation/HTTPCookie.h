#pragma once

// HTTP cookies as values: made from a dictionary of properties, checked so that no cookie can carry text
// that would break a request header, and turned into the "Cookie" header of a request.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Values.h"

namespace foundation {

// The keys of a cookie's property dictionary.
namespace HTTPCookiePropertyKey {
inline const std::string name = "Name";
inline const std::string value = "Value";
inline const std::string domain = "Domain";
inline const std::string path = "Path";
inline const std::string version = "Version";
// Seconds the cookie lives after it is made, a decimal integer; wins over `expires`.
inline const std::string maximumAge = "Max-Age";
// The moment the cookie expires, as decimal seconds since 1970.
inline const std::string expires = "Expires";
// Present (with any value but "FALSE") for a cookie sent over secure connections only.
inline const std::string secure = "Secure";
inline const std::string httpOnly = "HttpOnly";
}  // namespace HTTPCookiePropertyKey

using HTTPCookieProperties = std::map<std::string, std::string>;

// One cookie. A value: copy it between threads freely.
class HTTPCookie {
 public:
  // The cookie the properties describe, made at `now` (which starts a maximum age), or none when they do
  // not describe one: the name, value, domain and path are required; the name must be an HTTP token; the
  // value may hold no control character, blank, '"', ';' or '\'; the domain no control character, blank
  // or ';'; both must be UTF-8; the path must begin with "/" and hold no control character or ';'; a
  // maximum age must be a decimal integer and an expiry a finite number.
  static std::optional<HTTPCookie> cookie(const HTTPCookieProperties& properties, Date now = Date::now());

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  const std::string& domain() const { return domain_; }
  const std::string& path() const { return path_; }
  int version() const { return version_; }
  // None for a session cookie, which ends with the process.
  const std::optional<Date>& expiresDate() const { return expiresDate_; }
  bool isSessionOnly() const { return !expiresDate_; }
  bool isSecure() const { return secure_; }
  bool isHTTPOnly() const { return httpOnly_; }

  // The properties that make this cookie again (with an expiry date in place of a maximum age).
  HTTPCookieProperties properties() const;

  // The request header fields that carry `cookies`: one "Cookie" field of "name=value" pairs joined by
  // "; ", in the given order, or no field at all when there are none.
  static std::map<std::string, std::string> requestHeaderFields(const std::vector<HTTPCookie>& cookies);

  // Whether `text` is an HTTP token: one or more visible characters other than separators.
  static bool isToken(std::string_view text);

  friend bool operator==(const HTTPCookie&, const HTTPCookie&) = default;

 private:
  HTTPCookie() = default;

  std::string name_;
  std::string value_;
  std::string domain_;
  std::string path_;
  int version_ = 0;
  std::optional<Date> expiresDate_;
  bool secure_ = false;
  bool httpOnly_ = false;
};

// The persisted form: the property dictionary as a JSON object of strings. Decoding throws `JSONError`
// for anything else and for properties that make no cookie.
void to_json(nlohmann::json& j, const HTTPCookie& cookie);
HTTPCookie cookieFromJSON(const nlohmann::json& j);

}  // namespace foundation

template <>
struct nlohmann::adl_serializer<foundation::HTTPCookie> {
  static foundation::HTTPCookie from_json(const nlohmann::json& j) { return foundation::cookieFromJSON(j); }
  static void to_json(nlohmann::json& j, const foundation::HTTPCookie& cookie) { foundation::to_json(j, cookie); }
};
