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

foundation::NSError IPMErrors::nsError() const {
  return foundation::NSError(kIPMErrorsDomain, static_cast<std::int64_t>(code_),
                             {{foundation::NSLocalizedDescriptionKey, description()}});
}

}  // namespace ipmcontent
