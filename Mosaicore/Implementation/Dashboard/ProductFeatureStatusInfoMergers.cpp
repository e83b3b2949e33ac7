#include "Mosaicore/Implementation/Dashboard/ProductFeatureStatusInfoMergers.h"

#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "ToolKit/ObservableCombinators.h"

namespace mosaicore {

namespace {

std::shared_ptr<toolkit::Observable<ProductFeatureStatusInfos>> makePublished() {
  return toolkit::Observable<ProductFeatureStatusInfos>::create({}, true);
}

// Stores `items` while the caller's lock is held and notifies once it is released, so that the published
// order is the order of the recomputations.
void publishReleasing(toolkit::Observable<ProductFeatureStatusInfos>& published, ProductFeatureStatusInfos items,
                      std::unique_lock<std::mutex>& guard) {
  auto notify = published.exchangeValue(std::move(items));
  guard.unlock();
  notify();
}

}  // namespace

// ---- ProductFeatureFirstOfStatusInfoMerger

ProductFeatureFirstOfStatusInfoMerger::ProductFeatureFirstOfStatusInfoMerger(
    std::vector<std::shared_ptr<StatusInfoObservable>> sources)
    : statusInformation_(makePublished()), sources_(std::move(sources)) {
  for (const auto& source : sources_) {
    if (!source) foundation::fatalError("ProductFeatureFirstOfStatusInfoMerger: a source is null");
  }
}

std::shared_ptr<ProductFeatureFirstOfStatusInfoMerger> ProductFeatureFirstOfStatusInfoMerger::create(
    std::vector<std::shared_ptr<StatusInfoObservable>> sources) {
  std::shared_ptr<ProductFeatureFirstOfStatusInfoMerger> merger(
      new ProductFeatureFirstOfStatusInfoMerger(std::move(sources)));
  auto handler = [weak = std::weak_ptr(merger)](const ProductFeatureStatusInfos&, const ProductFeatureStatusInfos&) {
    if (auto live = weak.lock()) live->recompute();
  };
  for (const auto& source : merger->sources_) merger->disposables_.append(source->addObserver({}, nullptr, handler));
  merger->recompute();
  return merger;
}

ProductFeatureFirstOfStatusInfoMerger::~ProductFeatureFirstOfStatusInfoMerger() { disposables_.disposeAll(); }

void ProductFeatureFirstOfStatusInfoMerger::recompute() {
  std::unique_lock<std::mutex> guard(recomputeLock_);
  ProductFeatureStatusInfos first;
  for (const auto& source : sources_) {
    first = source->get();
    if (!first.empty()) break;
  }
  publishReleasing(*statusInformation_, std::move(first), guard);
}

// ---- ProductFeatureStatusInfoIPMMerger

ProductFeatureStatusInfoIPMMerger::ProductFeatureStatusInfoIPMMerger(
    std::shared_ptr<StatusInfoObservable> appSource, std::shared_ptr<IPMDisplayableContentStoring> ipmSource)
    : statusInformation_(makePublished()), appSource_(std::move(appSource)), ipmSource_(std::move(ipmSource)) {
  if (!ipmSource_) foundation::fatalError("ProductFeatureStatusInfoIPMMerger: the message store is null");
}

std::shared_ptr<ProductFeatureStatusInfoIPMMerger> ProductFeatureStatusInfoIPMMerger::create(
    std::shared_ptr<StatusInfoObservable> appSource, std::shared_ptr<IPMDisplayableContentStoring> ipmSource) {
  std::shared_ptr<ProductFeatureStatusInfoIPMMerger> merger(
      new ProductFeatureStatusInfoIPMMerger(std::move(appSource), std::move(ipmSource)));
  std::weak_ptr weak(merger);
  if (merger->appSource_) {
    merger->disposables_.append(merger->appSource_->addObserver(
        {}, nullptr, [weak](const ProductFeatureStatusInfos&, const ProductFeatureStatusInfos&) {
          if (auto live = weak.lock()) live->recompute();
        }));
  }
  for (auto placement : foundation::allCases<ipmcontent::IPMContentPlacement>()) {
    auto store = (*merger->ipmSource_)[placement];
    if (!store) foundation::fatalError("ProductFeatureStatusInfoIPMMerger: the message store has no placement store");
    merger->disposables_.append(store->updated()->addObserver({}, nullptr, [weak](bool, bool) {
      if (auto live = weak.lock()) live->recompute();
    }));
  }
  merger->recompute();
  return merger;
}

ProductFeatureStatusInfoIPMMerger::~ProductFeatureStatusInfoIPMMerger() { disposables_.disposeAll(); }

void ProductFeatureStatusInfoIPMMerger::recompute() {
  std::unique_lock<std::mutex> guard(recomputeLock_);
  std::vector<std::shared_ptr<IPMContentDisplayedContext>> displayed;
  for (auto placement : foundation::allCases<ipmcontent::IPMContentPlacement>()) {
    auto contexts = (*ipmSource_)[placement]->data();
    displayed.insert(displayed.end(), contexts.begin(), contexts.end());
  }
  ProductFeatureStatusInfos app = appSource_ ? appSource_->get() : ProductFeatureStatusInfos{};
  if (displayed.empty()) {
    publishReleasing(*statusInformation_, std::move(app), guard);
    return;
  }
  ProductFeatureStatusInfos merged;
  for (auto& item : app) {
    if (item && item->messageInfo().type == ProductFeatureMessageInfo::Type::error) merged.push_back(std::move(item));
  }
  for (const auto& context : displayed) {
    if (auto item = std::dynamic_pointer_cast<ProductFeatureStatusInfo>(context)) merged.push_back(std::move(item));
  }
  publishReleasing(*statusInformation_, std::move(merged), guard);
}

// ---- MCMergedStatusManager

MCMergedStatusManager::MCMergedStatusManager(Sources sources)
    : statusInformation_(makePublished()), sources_(std::move(sources)) {}

std::shared_ptr<MCMergedStatusManager> MCMergedStatusManager::create(Sources sources) {
  std::shared_ptr<MCMergedStatusManager> manager(new MCMergedStatusManager(std::move(sources)));
  std::unique_lock<std::mutex> guard(manager->lock_);
  manager->subscribeLocked();
  manager->publish(guard);
  return manager;
}

void MCMergedStatusManager::subscribeLocked() {
  auto handler = [weak = weak_from_this()](const ProductFeatureStatusInfos&, const ProductFeatureStatusInfos&) {
    if (auto live = weak.lock()) live->recompute();
  };
  for (const auto& source : sources_) {
    if (!source) foundation::fatalError("MCMergedStatusManager: a source is null");
    disposables_.append(source->statusInformation()->addObserver({}, nullptr, handler));
  }
}

void MCMergedStatusManager::publish(std::unique_lock<std::mutex>& guard) {
  std::vector<std::shared_ptr<StatusInfoObservable>> lists;
  lists.reserve(sources_.size());
  for (const auto& source : sources_) lists.push_back(source->statusInformation());
  publishReleasing(*statusInformation_, toolkit::join(lists), guard);
}

void MCMergedStatusManager::recompute() {
  std::unique_lock<std::mutex> guard(lock_);
  publish(guard);
}

void MCMergedStatusManager::updateSources() {
  std::unique_lock<std::mutex> guard(lock_);
  subscribeLocked();
  publish(guard);
}

void MCMergedStatusManager::setSources(Sources sources) {
  std::unique_lock<std::mutex> guard(lock_);
  disposables_.disposeAll();
  sources_ = std::move(sources);
  subscribeLocked();
  publish(guard);
}

}  // namespace mosaicore
