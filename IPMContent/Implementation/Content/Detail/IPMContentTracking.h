#pragma once

// Tracking requests of message events: a GET of each tracking address, started and forgotten.

#include <memory>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLSession.h"

namespace ipmcontent::detail {

// Starts one tracking request and does not wait for it; failures go unnoticed. Any thread.
class IPMContentTrackingRequesting : public virtual foundation::Object {
 public:
  virtual void request(const foundation::URL& url) = 0;
};

// Tracking requests on a URL session (the process's shared one by default): a GET with a 60-second
// time-out and the default cache policy, no header fields of its own, whose answer is not read. Any
// thread; the requests complete on the session's callback queue and do nothing there.
class IPMContentURLSessionTracking final : public IPMContentTrackingRequesting {
 public:
  static constexpr double kTimeout = 60.0;

  explicit IPMContentURLSessionTracking(std::shared_ptr<foundation::URLSession> session = nullptr);

  void request(const foundation::URL& url) override;

 private:
  std::shared_ptr<foundation::URLSession> session_;
};

// Whether `url` may be requested: an absolute http or https address with a host.
bool isTrackingAddress(const foundation::URL& url);

}  // namespace ipmcontent::detail
