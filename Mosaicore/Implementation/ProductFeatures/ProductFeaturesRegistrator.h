#pragma once

// The feature registry: every product feature of the running application, in one shared service, and
// the look-ups the dashboard and the other subsystems make on it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ModuleKit/Services/ProductFeaturesRegistrator.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"

namespace mosaicore {

using ProductFeatureProviders = std::vector<std::shared_ptr<ProductFeatureProviding>>;

// The registry of product features. The host implements it (or uses `ProductFeaturesRegistry`) and
// registers it under `ServiceName::ProductFeatures` before the first user-interface module registers a
// feature. Each look-up reads `providers()` once and each feature's observables through their current
// value; an empty registry answers empty lists. The look-ups may be called from any thread when the
// implementation's `providers()` may.
class ProductFeaturesRegistrator : public virtual modulekit::ProductFeaturesRegistrator {
 public:
  // The registered features.
  virtual ProductFeatureProviders providers() const = 0;
  virtual void register_(std::shared_ptr<ProductFeatureProviding> feature) = 0;

  // The status items of every feature, in feature order.
  ProductFeatureStatusInfos statusInformation() const;
  // The same, of the features of one category.
  ProductFeatureStatusInfos statusInformation(FeatureCategories for_) const;
  // The features of one category, in order.
  ProductFeatureProviders features(FeatureCategories in) const;
  // The widgets of every feature, in feature order.
  ProductFeatureWidgetRegistrations widgets() const;
  // The same, of the widgets that create a controller for the placement.
  ProductFeatureWidgetRegistrations widgets(ProductFeatureWidgetPlacements for_) const;
  // The event-log sources of every feature that has an event log, in feature order.
  EventLogProviders eventLogProviders() const;
};

// The service under `ServiceName::ProductFeatures` when it adopts this `ProductFeaturesRegistrator` (with
// its requirements), else null, also for a null registry. Does what the registry's `service(name)` does
// about threads. Call it qualified: `modulekit::features` answers the bare marker.
inline std::shared_ptr<ProductFeaturesRegistrator> features(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<ProductFeaturesRegistrator>(modulekit::ServiceName::ProductFeatures);
}
inline std::shared_ptr<ProductFeaturesRegistrator> features(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? mosaicore::features(*services) : nullptr;
}

}  // namespace mosaicore
