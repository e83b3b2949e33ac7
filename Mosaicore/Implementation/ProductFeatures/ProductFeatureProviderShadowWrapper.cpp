/*
 * Republishes one feature's widget and status lists through observables that the wrapper owns.
 * `create` builds the object and then calls `startMirroring`, which sets a flag and ties the
 * wrapper's observables to the feature's. The same flag gates the contribution getters below:
 * until it is set they answer null or none, and afterwards they forward each call to the feature
 * and cache nothing. Once set, the flag stays set.
 */
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviderShadowWrapper.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

ProductFeatureProviderShadowWrapper::ProductFeatureProviderShadowWrapper(
    std::shared_ptr<ProductFeatureProviding> feature)
    : feature_(std::move(feature)) {
  if (!feature_) foundation::fatalError("ProductFeatureProviderShadowWrapper: the feature must not be null");
}

std::shared_ptr<ProductFeatureProviderShadowWrapper> ProductFeatureProviderShadowWrapper::create(
    std::shared_ptr<ProductFeatureProviding> feature) {
  dispatch::preconditionOnMainThread();
  auto wrapper = std::shared_ptr<ProductFeatureProviderShadowWrapper>(
      new ProductFeatureProviderShadowWrapper(std::move(feature)));
  // `startMirroring` is virtual, so it runs on the finished object; called from the constructor,
  // it would not reach a subclass's override.
  wrapper->startMirroring();
  return wrapper;
}

void ProductFeatureProviderShadowWrapper::startMirroring() {
  // A second run would add another pair of subscriptions, and each list would then be assigned
  // twice.
  if (isMirroring_) return;
  // Set before the mirrors are made, because each of them assigns the current list at once: an
  // observer that reacts by asking for a contribution already gets the feature's.
  isMirroring_ = true;
  mirrors_.append(widgets_->mirror(feature_->widgets()));
  mirrors_.append(statusInformation_->mirror(feature_->statusInformation()));
}

void ProductFeatureProviderShadowWrapper::setWidgets(
    std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets) {
  if (!widgets) foundation::fatalError("ProductFeatureProviderShadowWrapper: widgets must not be null");
  // Only the published pointer changes. Whoever fetched the earlier observable keeps that one.
  widgets_ = std::move(widgets);
}

void ProductFeatureProviderShadowWrapper::setStatusInformation(
    std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation) {
  if (!statusInformation)
    foundation::fatalError("ProductFeatureProviderShadowWrapper: statusInformation must not be null");
  statusInformation_ = std::move(statusInformation);
}

std::shared_ptr<StatusBarInfo> ProductFeatureProviderShadowWrapper::statusBarInformation() const {
  return isMirroring_ ? feature_->statusBarInformation() : nullptr;
}

std::shared_ptr<DevelopmentMenuInfo> ProductFeatureProviderShadowWrapper::developmentMenuInformation() const {
  return isMirroring_ ? feature_->developmentMenuInformation() : nullptr;
}

std::shared_ptr<IPMIntegratorProtocol> ProductFeatureProviderShadowWrapper::ipmIntegrator() const {
  return isMirroring_ ? feature_->ipmIntegrator() : nullptr;
}

std::shared_ptr<NavigatorDestructionHandler> ProductFeatureProviderShadowWrapper::navigatorDestructionHandler() const {
  return isMirroring_ ? feature_->navigatorDestructionHandler() : nullptr;
}

std::shared_ptr<FinderExtensionActionsProviding> ProductFeatureProviderShadowWrapper::finderExtension() const {
  return isMirroring_ ? feature_->finderExtension() : nullptr;
}

std::optional<EventLogProviders> ProductFeatureProviderShadowWrapper::eventLog() const {
  return isMirroring_ ? feature_->eventLog() : std::nullopt;
}

std::shared_ptr<modulekit::SmartScanPluginProvider> ProductFeatureProviderShadowWrapper::smartScan() const {
  return isMirroring_ ? feature_->smartScan() : nullptr;
}

std::shared_ptr<ProductFeatureOnboarding> ProductFeatureProviderShadowWrapper::onboarding() const {
  return isMirroring_ ? feature_->onboarding() : nullptr;
}

}  // namespace mosaicore
