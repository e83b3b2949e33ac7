#include "Platform/KOAPI/KOAPIErrors.h"

namespace koapi {

foundation::NSError makeKOAPIError(KOAPIErrorCodes code, const std::string& description) {
  foundation::AnyDictionary userInfo;
  if (!description.empty()) userInfo[foundation::NSLocalizedDescriptionKey] = description;
  return foundation::NSError(KOAPIErrorDomain, static_cast<std::int64_t>(code), std::move(userInfo));
}

}  // namespace koapi
