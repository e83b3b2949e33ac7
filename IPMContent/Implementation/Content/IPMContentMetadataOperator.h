#pragma once

// The handle that a host displayer gets with each item it takes.

#include <memory>

#include "IPMContent/APIs/Content/IPMContentCaching.h"
#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "IPMContent/APIs/Content/IPMLogger.h"

namespace ipmcontent {

// Tracking requests, an implementation detail (Detail/IPMContentTracking.h): only a caller that supplies
// its own needs their definition.
namespace detail {
class IPMContentTrackingRequesting;
}  // namespace detail

// Reports the events of one item (its counters and its tracking addresses) and removes it from the
// cache. Holds a copy of the item and keeps the cache and the counter manager alive. Any thread: its
// calls run on the caller's thread and tracking requests complete on the network callback queue.
class IPMContentMetadataOperator final : public IPMContentMetadataOperating {
 public:
  IPMContentMetadataOperator(std::shared_ptr<IPMContentCaching> cache,
                             std::shared_ptr<IPMContentCounterCookiesManaging> cookies, IPMContentMetadata content,
                             std::shared_ptr<IPMLogger> logger,
                             std::shared_ptr<detail::IPMContentTrackingRequesting> tracking);

  // Records the counters listed under `event` and requests the event's tracking addresses in order (a
  // download has none). An address that is not absolute http or https is skipped and logged.
  void report(IPMContentEventTypes event) override;
  void remove() override;

  const IPMContentMetadata& content() const { return content_; }

 private:
  std::shared_ptr<IPMContentCaching> cache_;
  std::shared_ptr<IPMContentCounterCookiesManaging> cookies_;
  IPMContentMetadata content_;
  std::shared_ptr<IPMLogger> logger_;
  std::shared_ptr<detail::IPMContentTrackingRequesting> tracking_;
};

}  // namespace ipmcontent
