#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ipmcontent::detail {

bool isTrackingAddress(const foundation::URL& url) {
  if (!url.scheme() || !url.host() || url.host()->empty()) return false;
  std::string scheme = *url.scheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

}  // namespace ipmcontent::detail
