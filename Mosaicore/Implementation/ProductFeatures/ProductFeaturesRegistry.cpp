#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"

#include <algorithm>
#include <utility>

namespace mosaicore {

std::shared_ptr<ProductFeaturesRegistry> ProductFeaturesRegistry::createService(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& /*sharedServices*/,
    const std::shared_ptr<modulekit::DataStorageAccessProtocol>& /*localCache*/, const std::string& /*serviceName*/) {
  return std::make_shared<ProductFeaturesRegistry>();
}

ProductFeatureProviders ProductFeaturesRegistry::providers() const {
  std::lock_guard lock(mutex_);
  return providers_;
}

void ProductFeaturesRegistry::register_(std::shared_ptr<ProductFeatureProviding> feature) {
  if (!feature) return;
  std::lock_guard lock(mutex_);
  if (std::find(providers_.begin(), providers_.end(), feature) != providers_.end()) return;
  providers_.push_back(std::move(feature));
}

}  // namespace mosaicore
