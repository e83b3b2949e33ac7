#include "Mosaicore/Implementation/KOErrorCodes.h"

namespace mosaicore {

namespace {

bool hasDomainAndCode(const foundation::Error& error, const char* domain, std::int64_t code) {
  foundation::NSError bridged = error.nsError();
  return bridged.domain == domain && bridged.code == code;
}

}  // namespace

foundation::NSError nserror(KOErrorCodes code) {
  return foundation::NSError(KOErrorDomain, foundation::rawValue(code));
}

bool matches(KOErrorCodes code, const foundation::Error& error) {
  return hasDomainAndCode(error, KOErrorDomain, foundation::rawValue(code));
}

bool isKOError(const foundation::Error& error, KOErrorCodes code) { return matches(code, error); }

bool isApiError(const foundation::Error& error, koapi::KOAPIErrorCodes code) {
  return hasDomainAndCode(error, APIErrorDomain, static_cast<std::int64_t>(code));
}

}  // namespace mosaicore
