#include "IPMContent/APIs/Content/IPMErrors.h"

namespace ipmcontent {

std::string IPMErrors::description() const {
  switch (code_) {
    case Code::noContent:
      return "IPMErrors.noContent";
    case Code::invalidData:
      return "IPMErrors.invalidData";
    case Code::invalidRequest:
      return "IPMErrors.invalidRequest";
    case Code::tooEarly:
      return "IPMErrors.tooEarly";
  }
  return "IPMErrors";
}

IPMErrors IPMErrors::causedBy(foundation::NSError cause) const {
  IPMErrors error(code_);
  error.cause_ = std::make_shared<const foundation::NSError>(std::move(cause));
  return error;
}

foundation::NSError IPMErrors::nsError() const {
  foundation::AnyDictionary userInfo{{foundation::NSLocalizedDescriptionKey, description()}};
  if (cause_) userInfo[foundation::NSUnderlyingErrorKey] = foundation::AnyError(*cause_);
  return foundation::NSError(kIPMErrorsDomain, static_cast<std::int64_t>(code_), std::move(userInfo));
}

}  // namespace ipmcontent
