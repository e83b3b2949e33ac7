/*
 * Offers each item to the registered displayers in their order until one takes it, between a start
 * and an end notice to all of them. Every item travels with its own operator, which carries the
 * cache, cookies, logger and tracking shared by the whole displayer. The shorter constructors only
 * build those collaborators and end in the last one, which stores them. Clearing works on the
 * displayers' own storages and leaves the cache and cookies alone.
 */
#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"

#include <utility>

#include "IPMContent/Implementation/Content/Detail/IPMContentTracking.h"
#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataOperator.h"
#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"

namespace ipmcontent {

IPMContentDisplayer::IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                                         std::shared_ptr<IPMContentStoring> storage, std::shared_ptr<IPMLogger> logger)
    : IPMContentDisplayer(std::move(features), std::move(storage), std::move(logger),
                          std::make_shared<IPMContentSystemTimeProvider>()) {}

// One time provider goes to both the cookies manager and the cache, so counter ages and record
// ages follow the same clock. The logger is copied because several arguments use it and their
// evaluation order is unspecified; a move could empty it too early.
IPMContentDisplayer::IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                                         std::shared_ptr<IPMContentStoring> storage, std::shared_ptr<IPMLogger> logger,
                                         const std::shared_ptr<IPMContentTimeProviderProtocol>& time)
    : IPMContentDisplayer(std::move(features), std::make_shared<IPMContentCounterCookiesManager>(logger, time),
                          std::make_shared<IPMContentCache>(time, std::move(storage)), logger,
                          std::make_shared<detail::IPMContentURLSessionTracking>()) {}

IPMContentDisplayer::IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                                         std::shared_ptr<IPMContentCounterCookiesManaging> cookies,
                                         std::shared_ptr<IPMContentCaching> cache, std::shared_ptr<IPMLogger> logger)
    : IPMContentDisplayer(std::move(features), std::move(cookies), std::move(cache), std::move(logger),
                          std::make_shared<detail::IPMContentURLSessionTracking>()) {}

IPMContentDisplayer::IPMContentDisplayer(std::shared_ptr<IPMContentDisplayersRegistrator> features,
                                         std::shared_ptr<IPMContentCounterCookiesManaging> cookies,
                                         std::shared_ptr<IPMContentCaching> cache, std::shared_ptr<IPMLogger> logger,
                                         std::shared_ptr<detail::IPMContentTrackingRequesting> tracking)
    : features_(std::move(features)),
      cookies_(std::move(cookies)),
      cache_(std::move(cache)),
      logger_(std::move(logger)),
      tracking_(std::move(tracking)) {}

void IPMContentDisplayer::display(const std::vector<IPMContentMetadata>& items, IPMContentPlacement for_) {
  // Taken once, so that the displayers told of the start are the same ones that are offered items
  // and told of the end.
  const auto displayers = features_->displayers();
  for (const auto& displayer : displayers) displayer->willDisplay(for_);
  for (const IPMContentMetadata& item : items) {
    auto operator_ = std::make_shared<IPMContentMetadataOperator>(cache_, cookies_, item, logger_, tracking_);
    for (const auto& displayer : displayers) {
      // True means taken: if the first displayer answers false and the second true, a third is not
      // asked. An item that all of them decline is passed over without a notice.
      if (displayer->display(operator_->content(), operator_)) break;
    }
  }
  // Sent even when there were no items or none was taken, so each willDisplay gets its
  // counterpart.
  for (const auto& displayer : displayers) displayer->didDisplay(for_);
}

void IPMContentDisplayer::clear(IPMContentPlacement placement) {
  for (const auto& displayer : features_->displayers()) {
    // A displayer without a storage has nothing to clear and is skipped; for the others only this
    // placement's entry is cleared.
    if (auto storage = displayer->storage()) (*storage)[placement]->clear();
  }
}

}  // namespace ipmcontent
