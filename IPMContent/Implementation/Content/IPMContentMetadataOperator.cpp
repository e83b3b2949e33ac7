#include "IPMContent/Implementation/Content/IPMContentMetadataOperator.h"

#include <utility>
#include <vector>

#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"

namespace ipmcontent {

IPMContentMetadataOperator::IPMContentMetadataOperator(std::shared_ptr<IPMContentCaching> cache,
                                                       std::shared_ptr<IPMContentCounterCookiesManaging> cookies,
                                                       IPMContentMetadata content, std::shared_ptr<IPMLogger> logger,
                                                       std::shared_ptr<detail::IPMContentTrackingRequesting> tracking)
    : cache_(std::move(cache)),
      cookies_(std::move(cookies)),
      content_(std::move(content)),
      logger_(std::move(logger)),
      tracking_(std::move(tracking)) {}

void IPMContentMetadataOperator::report(IPMContentEventTypes event) {
  const auto& counters = content_.counters();
  if (auto found = counters.find(event); found != counters.end()) cookies_->recordCounterEvent(event, found->second);

  const std::vector<foundation::URL>* addresses = nullptr;
  switch (event) {
    case IPMContentEventTypes::view:
      addresses = &content_.eventTracking().onView;
      break;
    case IPMContentEventTypes::action:
      addresses = &content_.eventTracking().onAction;
      break;
    case IPMContentEventTypes::close:
      addresses = &content_.eventTracking().onClose;
      break;
    case IPMContentEventTypes::download:
      return;
  }
  for (const foundation::URL& address : *addresses) {
    if (detail::isTrackingAddress(address)) {
      tracking_->request(address);
    } else if (logger_) {
      logger_->warning([text = address.absoluteString()] { return "Tracking address skipped " + text; }, "report");
    }
  }
}

void IPMContentMetadataOperator::remove() { cache_->removeCachedItem(content_); }

}  // namespace ipmcontent
