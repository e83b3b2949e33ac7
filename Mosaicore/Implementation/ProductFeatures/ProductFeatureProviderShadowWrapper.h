#pragma once

// A stand-in for a product feature that mirrors the feature's widgets and status items into observables
// of its own, so that consumers hold the wrapper and never the feature's own observables.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Mirrors the wrapped feature from the end of `create` until it is destroyed: every list the feature
// assigns is assigned to the wrapper's observables at once, on the assigning thread. Identity, routes
// and contributions are the feature's. Made with `create`, on the main thread; its observables are
// thread-safe.
class ProductFeatureProviderShadowWrapper : public virtual ProductFeatureProviding {
 public:
  // Wraps `feature` and starts mirroring it.
  static std::shared_ptr<ProductFeatureProviderShadowWrapper> create(std::shared_ptr<ProductFeatureProviding> feature);
  ProductFeatureProviderShadowWrapper(const ProductFeatureProviderShadowWrapper&) = delete;
  ProductFeatureProviderShadowWrapper& operator=(const ProductFeatureProviderShadowWrapper&) = delete;

  ProductFeatureIdentifiers identifier() const override { return feature_->identifier(); }
  std::set<std::string> featureRoutes() const override { return feature_->featureRoutes(); }
  FeatureCategories category() const override { return feature_->category(); }
  SmartScanWidgetProviders smartScanWidgets() const override { return feature_->smartScanWidgets(); }
  bool owns(const std::string& route) const override { return feature_->owns(route); }
  std::optional<MainMenuOptionIdentifier> mainMenuOptionIdentifier(const std::string& for_,
                                                                   LeftSidebarLevel level) const override {
    return feature_->mainMenuOptionIdentifier(for_, level);
  }

  // The feature's contributions while mirroring; none before.
  std::shared_ptr<StatusBarInfo> statusBarInformation() const override;
  std::shared_ptr<DevelopmentMenuInfo> developmentMenuInformation() const override;
  std::shared_ptr<IPMIntegratorProtocol> ipmIntegrator() const override;
  std::shared_ptr<NavigatorDestructionHandler> navigatorDestructionHandler() const override;
  std::shared_ptr<FinderExtensionActionsProviding> finderExtension() const override;
  std::optional<EventLogProviders> eventLog() const override;
  std::shared_ptr<modulekit::SmartScanPluginProvider> smartScan() const override;
  std::shared_ptr<ProductFeatureOnboarding> onboarding() const override;

  // The wrapper's own observables, which follow the feature's.
  using ProductFeatureProviding::widgets;
  std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets() const override {
    return widgets_;
  }
  std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation() const override {
    return statusInformation_;
  }
  // Replace the observables the wrapper publishes; mirroring goes on into the ones it started with.
  void setWidgets(std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets);
  void setStatusInformation(std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation);

  // Starts mirroring unless it already does: one subscription on each of the feature's observables, each
  // assigning the feature's current list at once.
  virtual void startMirroring();
  bool isMirroring() const { return isMirroring_; }

  const std::shared_ptr<ProductFeatureProviding>& feature() const { return feature_; }

 protected:
  explicit ProductFeatureProviderShadowWrapper(std::shared_ptr<ProductFeatureProviding> feature);

 private:
  std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets_ =
      toolkit::Observable<ProductFeatureWidgetRegistrations>::create({}, true);
  std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation_ =
      toolkit::Observable<ProductFeatureStatusInfos>::create({}, true);
  const std::shared_ptr<ProductFeatureProviding> feature_;
  // Ended when the wrapper is destroyed.
  toolkit::DisposablesHolder mirrors_;
  bool isMirroring_ = false;
};

}  // namespace mosaicore
