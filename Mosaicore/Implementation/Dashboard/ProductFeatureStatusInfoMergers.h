#pragma once

// The mergers through which the dashboard reads status items: each subscribes to several sources and
// republishes one list whenever any of them changes. Every recomputation assigns with `<-`, so a
// subscriber hears of every source change, also when the merged list stays the same.
//
//   auto merged = MCMergedStatusManager::create({firstOf, ipmMerger});
//   merged->statusInformation()->addObserver({}, [](const auto& items, const auto&) { show(items); });
//
// A merger recomputes on the thread that changed a source; recomputations are serialised, so a list
// computed earlier never overwrites one computed later, and subscribers are called after the merger's
// lock is released, in the order of the recomputations (a list stored while another one's subscribers
// are being called is delivered on that thread right after). The published observables are thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "Mosaicore/Implementation/IPM/IPMDisplayableContentStoring.h"
#include "Mosaicore/Implementation/NotificationLine.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureStatusInfo.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

using StatusInfoObservable = toolkit::RxObservable<ProductFeatureStatusInfos>;

// Publishes the first non-empty list of its sources, in their order, or an empty list. The sources are
// fixed at creation. Any thread.
class ProductFeatureFirstOfStatusInfoMerger final
    : public MCProductFeatureStatusInfoSource,
      public std::enable_shared_from_this<ProductFeatureFirstOfStatusInfoMerger> {
 public:
  static std::shared_ptr<ProductFeatureFirstOfStatusInfoMerger> create(
      std::vector<std::shared_ptr<StatusInfoObservable>> sources);
  ~ProductFeatureFirstOfStatusInfoMerger() override;

  std::shared_ptr<StatusInfoObservable> statusInformation() const override { return statusInformation_; }

 private:
  explicit ProductFeatureFirstOfStatusInfoMerger(std::vector<std::shared_ptr<StatusInfoObservable>> sources);
  void recompute();

  const std::shared_ptr<toolkit::Observable<ProductFeatureStatusInfos>> statusInformation_;
  NotificationLine notifications_;
  toolkit::DisposablesHolder disposables_;
  const std::vector<std::shared_ptr<StatusInfoObservable>> sources_;
  std::mutex recomputeLock_;
};

// Publishes the application's own items combined with the status items among the displayed in-product
// messages: while no message is displayed, the application's items unchanged; while any is, only the
// application's errors (its suggestions give way to the messages) followed by the displayed contexts
// that are status items, dashboard placement first. Any thread.
class ProductFeatureStatusInfoIPMMerger final : public MCProductFeatureStatusInfoSource,
                                                public std::enable_shared_from_this<ProductFeatureStatusInfoIPMMerger> {
 public:
  // `appSource` may be null (no items of the application's own); `ipmSource` may not.
  static std::shared_ptr<ProductFeatureStatusInfoIPMMerger> create(
      std::shared_ptr<StatusInfoObservable> appSource, std::shared_ptr<IPMDisplayableContentStoring> ipmSource);
  ~ProductFeatureStatusInfoIPMMerger() override;

  std::shared_ptr<StatusInfoObservable> statusInformation() const override { return statusInformation_; }

 private:
  ProductFeatureStatusInfoIPMMerger(std::shared_ptr<StatusInfoObservable> appSource,
                                    std::shared_ptr<IPMDisplayableContentStoring> ipmSource);
  void recompute();

  const std::shared_ptr<toolkit::Observable<ProductFeatureStatusInfos>> statusInformation_;
  NotificationLine notifications_;
  toolkit::DisposablesHolder disposables_;
  const std::shared_ptr<StatusInfoObservable> appSource_;
  const std::shared_ptr<IPMDisplayableContentStoring> ipmSource_;
  std::mutex recomputeLock_;
};

// Publishes the concatenation of its sources' lists, in source order. The sources can be replaced
// (`setSources`) or subscribed to once more (`updateSources`). Any thread.
class MCMergedStatusManager final : public std::enable_shared_from_this<MCMergedStatusManager> {
 public:
  using Sources = std::vector<std::shared_ptr<MCProductFeatureStatusInfoSource>>;

  static std::shared_ptr<MCMergedStatusManager> create(Sources sources);

  std::shared_ptr<StatusInfoObservable> statusInformation() const { return statusInformation_; }

  // Subscribes once more to each source's current observable, keeping the subscriptions already held
  // (for a source that now publishes through another observable), then republishes.
  void updateSources();
  // Ends every held subscription, takes `sources` in place of the old ones and republishes.
  void setSources(Sources sources);

 private:
  explicit MCMergedStatusManager(Sources sources);
  // Subscribes to every source; the caller holds `lock_`.
  void subscribeLocked();
  // Concatenates the current lists and publishes them; releases `guard` before calling subscribers.
  void publish(std::unique_lock<std::mutex>& guard);
  void recompute();

  const std::shared_ptr<toolkit::Observable<ProductFeatureStatusInfos>> statusInformation_;
  NotificationLine notifications_;
  // Guards the sources and the subscriptions, and serialises recomputations.
  std::mutex lock_;
  Sources sources_;
  toolkit::DisposablesHolder disposables_;
};

}  // namespace mosaicore
