#pragma once

// Two ways to make a domain-and-code error: from a text meant for developers, and from a value of a type
// that describes its own domain, code and details. Any thread.

#include <concepts>
#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

// User-info key of a text that explains an error to developers.
inline constexpr const char* NSDebugDescriptionErrorKey = "NSDebugDescription";

// A value that describes itself as a domain-and-code error: the domain of its type, its own code and its
// details.
template <class T>
concept CustomNSError = requires(const T& error) {
  { T::errorDomain() } -> std::convertible_to<std::string>;
  { error.errorCode() } -> std::convertible_to<std::int64_t>;
  { error.errorUserInfo() } -> std::convertible_to<foundation::AnyDictionary>;
};

// An error of `domain` and `code` whose user info holds `debugDescription` under
// `NSDebugDescriptionErrorKey` and nothing else.
inline foundation::NSError makeNSError(std::string domain, std::int64_t code, std::string debugDescription) {
  return foundation::NSError(std::move(domain), code,
                             foundation::AnyDictionary{{NSDebugDescriptionErrorKey, std::move(debugDescription)}});
}

// The error `customError` describes: its type's domain, its code and its user info.
template <CustomNSError T>
foundation::NSError makeNSError(const T& customError) {
  return foundation::NSError(std::string(T::errorDomain()), static_cast<std::int64_t>(customError.errorCode()),
                             foundation::AnyDictionary(customError.errorUserInfo()));
}

}  // namespace toolkit
