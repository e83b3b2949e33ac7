#pragma once

// The HTTP GET through which the messaging pipeline fetches server answers.

#include <map>
#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

// Domain of the cause of a `noContent` failure: the code is the answer's HTTP status.
inline constexpr const char* kIPMContentHTTPStatusErrorDomain = "IPMContent.HTTPStatus";

class IPMContentHTTPFetching : public virtual foundation::Object {
 public:
  // A promise of the body of a GET of `url` with the extra header fields `headers`: it fails with
  // `noContent` for an HTTP answer other than status 200 and with `invalidData` when no HTTP answer came.
  // The failure carries what caused it: the transport's error, or for `noContent` an error of
  // `kIPMContentHTTPStatusErrorDomain` whose code is the status. Any thread.
  virtual std::shared_ptr<toolkit::Promise<foundation::Data, IPMErrors>> performFetch(
      const foundation::URL& url, const std::map<std::string, std::string>& headers) = 0;
};

}  // namespace ipmcontent
