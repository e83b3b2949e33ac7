#include "Mosaicore/Implementation/Extensions/LocaleExtensions.h"

#include <unicode/uloc.h>

#include <array>
#include <cstdlib>

namespace mosaicore {

namespace {

// `identifier` without a POSIX codeset (".UTF-8") or modifier ("@euro"); empty for the POSIX locales.
std::string stripPosixParts(std::string_view identifier) {
  identifier = identifier.substr(0, identifier.find_first_of(".@"));
  if (identifier == "C" || identifier == "POSIX") return {};
  return std::string(identifier);
}

template <std::int32_t (*Getter)(const char*, char*, std::int32_t, UErrorCode*)>
std::string localePart(std::string_view localeIdentifier) {
  std::string identifier = stripPosixParts(localeIdentifier);
  if (identifier.empty()) return {};
  std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = Getter(identifier.c_str(), buffer.data(), static_cast<std::int32_t>(buffer.size()), &status);
  if (U_FAILURE(status) || length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string currentLocaleIdentifier() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);  // NOLINT: read-only use of the environment
    if (value != nullptr && *value != '\0') return stripPosixParts(value);
  }
  return {};
}

std::string userLocale() { return userLocale(currentLocaleIdentifier()); }

std::optional<std::string> langLocale() { return langLocale(currentLocaleIdentifier()); }

std::string userLocale(std::string_view localeIdentifier) { return localePart<uloc_getCountry>(localeIdentifier); }

std::optional<std::string> langLocale(std::string_view localeIdentifier) {
  std::string language = localePart<uloc_getLanguage>(localeIdentifier);
  if (language.empty()) return std::nullopt;
  return language;
}

}  // namespace mosaicore
