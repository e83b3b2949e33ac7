#pragma once

// The program's own error codes and the tests of an error against a domain and a code.

#include <array>
#include <cstdint>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KOAPI/KOAPIErrors.h"

namespace mosaicore {

// The domain of the program's own errors.
inline constexpr const char* KOErrorDomain = "com.ko.antivirus";
// The domain of the errors the back-end framework reports.
inline constexpr const char* APIErrorDomain = "KOAPIErrorDomain";

// Codes of the errors in `KOErrorDomain`. Build one from a raw value with
// `foundation::fromRawValue<KOErrorCodes>(raw)`, which answers nothing for a raw value not listed here.
enum class KOErrorCodes : std::int64_t {
  // A back-end object is missing or a reply came back empty.
  operationFailed = 1,
  operationCanceled = 2,
  operationNotPermitted = 3,
  notImplemented = 4,
  dataInvalid = 5,
  authorizationCanceled = 6,
};

// A new error of `KOErrorDomain` with the code's raw value and no user info.
foundation::NSError nserror(KOErrorCodes code);

// True when the error, taken as an `NSError`, has `KOErrorDomain` and the code's raw value.
bool matches(KOErrorCodes code, const foundation::Error& error);

// The same test seen from the error.
bool isKOError(const foundation::Error& error, KOErrorCodes code);

// True when the error, taken as an `NSError`, has `APIErrorDomain` and the back-end code's raw value.
bool isApiError(const foundation::Error& error, koapi::KOAPIErrorCodes code);

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::KOErrorCodes> {
  static constexpr std::array cases{
      std::pair{mosaicore::KOErrorCodes::operationFailed, std::int64_t{1}},
      std::pair{mosaicore::KOErrorCodes::operationCanceled, std::int64_t{2}},
      std::pair{mosaicore::KOErrorCodes::operationNotPermitted, std::int64_t{3}},
      std::pair{mosaicore::KOErrorCodes::notImplemented, std::int64_t{4}},
      std::pair{mosaicore::KOErrorCodes::dataInvalid, std::int64_t{5}},
      std::pair{mosaicore::KOErrorCodes::authorizationCanceled, std::int64_t{6}},
  };
};
