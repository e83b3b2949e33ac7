#pragma once

// The display of the content fetcher: offers a placement's selected items to the host's displayers.

#include <memory>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentCaching.h"
#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentDisplaying.h"
#include "IPMContent/APIs/Content/IPMContentMetadataDisplayer.h"
#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"
#include "IPMContent/APIs/Content/IPMLogger.h"

namespace ipmcontent {

// The host's key-value store (IPMContentStoring.h), held here by pointer only.
class IPMContentStoring;

// Tracking requests, an implementation detail (Detail/IPMContentTracking.h): only a caller that supplies
// its own needs their definition.
namespace detail {
class IPMContentTrackingRequesting;
}  // namespace detail

// Offers each item to the registered displayers in order until one takes it, with an operator through
// which the taker reports on it, and clears a placement in every displayer's storage. Holds no changing
// state; runs on the thread that calls it (the main queue after a fetch).
class IPMContentDisplayer final : public IPMContentDisplaying {
 public:
  // Makes its own parts on the system clock: a counter manager on the process's shared cookie store, a
  // cache on `storage` (the same keys as the fetcher's) and tracking requests on the shared URL session.
  IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                      std::shared_ptr<IPMContentStoring> storage, std::shared_ptr<IPMLogger> logger);
  // Works with the given counter manager and cache, with tracking requests on the shared URL session.
  IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                      std::shared_ptr<IPMContentCounterCookiesManaging> cookies,
                      std::shared_ptr<IPMContentCaching> cache, std::shared_ptr<IPMLogger> logger);
  // Works with the given counter manager and cache; tracking requests go through `tracking`.
  IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                      std::shared_ptr<IPMContentCounterCookiesManaging> cookies,
                      std::shared_ptr<IPMContentCaching> cache, std::shared_ptr<IPMLogger> logger,
                      std::shared_ptr<detail::IPMContentTrackingRequesting> tracking);

  // Every displayer hears `willDisplay` first and `didDisplay` last, also for an empty list. An item that
  // no displayer takes is dropped.
  void display(const std::vector<IPMContentMetadata>& items, IPMContentPlacement for_) override;
  // Clears the placement's store in every displayer's storage.
  void clear(IPMContentPlacement placement) override;

 private:
  // The counter manager and the cache share `time`.
  IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                      std::shared_ptr<IPMContentStoring> storage, std::shared_ptr<IPMLogger> logger,
                      const std::shared_ptr<IPMContentTimeProviderProtocol>& time);

  std::shared_ptr<IPMContentDisplayersRegistrator> features_;
  std::shared_ptr<IPMContentCounterCookiesManaging> cookies_;
  std::shared_ptr<IPMContentCaching> cache_;
  std::shared_ptr<IPMLogger> logger_;
  std::shared_ptr<detail::IPMContentTrackingRequesting> tracking_;
};

}  // namespace ipmcontent
