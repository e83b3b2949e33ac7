#pragma once

// Tracking requests of message events: a GET of each tracking address, started and forgotten.

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"

namespace ipmcontent::detail {

// Starts one tracking request and does not wait for it; failures go unnoticed. Any thread.
class IPMContentTrackingRequesting : public virtual foundation::Object {
 public:
  virtual void request(const foundation::URL& url) = 0;
};

// Whether `url` may be requested: an absolute http or https address with a host.
bool isTrackingAddress(const foundation::URL& url);

}  // namespace ipmcontent::detail
