#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace ipmcontent::detail {

IPMContentURLSessionTracking::IPMContentURLSessionTracking(std::shared_ptr<foundation::URLSession> session)
    : session_(session ? std::move(session)
                       : std::shared_ptr<foundation::URLSession>(foundation::URLSession::shared())) {}

void IPMContentURLSessionTracking::request(const foundation::URL& url) {
  foundation::URLRequest request(url, foundation::URLRequest::CachePolicy::useProtocolCachePolicy, kTimeout);
  // The session keeps a started task until it completes; nobody waits for it here.
  session_->dataTask(std::move(request), [](auto&&...) {})->resume();
}

bool isTrackingAddress(const foundation::URL& url) {
  if (!url.scheme() || !url.host() || url.host()->empty()) return false;
  std::string scheme = *url.scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

}  // namespace ipmcontent::detail
