#include "Platform/WebKit/WebKitTypes.h"

#include <algorithm>
#include <cctype>

namespace webkit {

namespace {

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

SecurityOrigin SecurityOrigin::fromURL(const foundation::URL& url) {
  SecurityOrigin origin;
  origin.protocol = lowercased(url.scheme().value_or(""));
  origin.host = lowercased(url.host().value_or(""));
  origin.port = url.port().value_or(0);
  if ((origin.protocol == "http" && origin.port == 80) || (origin.protocol == "https" && origin.port == 443)) {
    origin.port = 0;
  }
  return origin;
}

}  // namespace webkit
