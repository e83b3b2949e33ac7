#pragma once

// Errors of the back-end client framework: every failure of a back-end call is an `NSError` of the
// domain "KOAPIErrorDomain" with one of these codes.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// The domain of every error a back-end call reports.
inline constexpr const char* KOAPIErrorDomain = "KOAPIErrorDomain";

// Codes of the errors in `KOAPIErrorDomain`.
enum class KOAPIErrorCodes : std::int64_t {
  // The back end reported a failure it does not describe further.
  generalFailure = 1,
  // The back-end service could not be reached.
  serviceUnavailable = 2,
  // The connection to the back-end service broke during the call.
  connectionInterrupted = 3,
  // An argument of the call was missing or out of range.
  invalidArgument = 4,
  // The object the call names does not exist.
  notFound = 5,
  // This installation does not offer the call.
  notSupported = 6,
  // The calling process may not make the call.
  permissionDenied = 7,
  // The user's authorisation was required and could not be obtained.
  authorizationFailed = 8,
  // The user cancelled the authorisation prompt.
  authorizationCanceled = 9,
  // The back end did not answer in time.
  timedOut = 10,
  // The back end is busy with a conflicting operation.
  busy = 11,
};

// A new error of `KOAPIErrorDomain` with the code and, when given, a description in the user info.
foundation::NSError makeKOAPIError(KOAPIErrorCodes code, const std::string& description = {});

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIErrorCodes> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIErrorCodes::generalFailure, std::int64_t{1}},
      std::pair{koapi::KOAPIErrorCodes::serviceUnavailable, std::int64_t{2}},
      std::pair{koapi::KOAPIErrorCodes::connectionInterrupted, std::int64_t{3}},
      std::pair{koapi::KOAPIErrorCodes::invalidArgument, std::int64_t{4}},
      std::pair{koapi::KOAPIErrorCodes::notFound, std::int64_t{5}},
      std::pair{koapi::KOAPIErrorCodes::notSupported, std::int64_t{6}},
      std::pair{koapi::KOAPIErrorCodes::permissionDenied, std::int64_t{7}},
      std::pair{koapi::KOAPIErrorCodes::authorizationFailed, std::int64_t{8}},
      std::pair{koapi::KOAPIErrorCodes::authorizationCanceled, std::int64_t{9}},
      std::pair{koapi::KOAPIErrorCodes::timedOut, std::int64_t{10}},
      std::pair{koapi::KOAPIErrorCodes::busy, std::int64_t{11}},
  };
};
