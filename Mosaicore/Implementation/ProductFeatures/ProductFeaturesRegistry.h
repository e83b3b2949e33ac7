#pragma once

// A plain feature registry for hosts that need nothing more: the example application and the tests
// register it like any background service.

#include <memory>
#include <mutex>
#include <string>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"

namespace mosaicore {

// Keeps the features in the order they were registered; registering a feature that is already there (the
// same object) changes nothing. A module lists it in its services mapping under
// `ServiceName::ProductFeatures`. Any thread.
class ProductFeaturesRegistry : public modulekit::BackgroundServiceConcreteProtocol, public ProductFeaturesRegistrator {
 public:
  static std::shared_ptr<ProductFeaturesRegistry> createService(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
      const std::shared_ptr<modulekit::DataStorageAccessProtocol>& localCache, const std::string& serviceName);

  ProductFeatureProviders providers() const override;
  // A null feature is ignored.
  void register_(std::shared_ptr<ProductFeatureProviding> feature) override;

 private:
  mutable std::mutex mutex_;
  ProductFeatureProviders providers_;
};

}  // namespace mosaicore
