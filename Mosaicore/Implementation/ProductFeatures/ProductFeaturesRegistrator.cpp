#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"

#include <algorithm>
#include <utility>

namespace mosaicore {

namespace {

template <class T>
void append(std::vector<T>& to, std::vector<T> items) {
  to.insert(to.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

}  // namespace

ProductFeatureStatusInfos ProductFeaturesRegistrator::statusInformation() const {
  ProductFeatureStatusInfos items;
  for (const auto& provider : providers()) append(items, provider->statusInformation()->get());
  return items;
}

ProductFeatureStatusInfos ProductFeaturesRegistrator::statusInformation(FeatureCategories for_) const {
  ProductFeatureStatusInfos items;
  for (const auto& provider : providers()) {
    if (provider->category() == for_) append(items, provider->statusInformation()->get());
  }
  return items;
}

ProductFeatureProviders ProductFeaturesRegistrator::features(FeatureCategories in) const {
  ProductFeatureProviders result = providers();
  std::erase_if(result, [in](const auto& provider) { return provider->category() != in; });
  return result;
}

ProductFeatureWidgetRegistrations ProductFeaturesRegistrator::widgets() const {
  ProductFeatureWidgetRegistrations result;
  for (const auto& provider : providers()) append(result, provider->widgets()->get());
  return result;
}

ProductFeatureWidgetRegistrations ProductFeaturesRegistrator::widgets(ProductFeatureWidgetPlacements for_) const {
  ProductFeatureWidgetRegistrations result = widgets();
  std::erase_if(result, [for_](const auto& registration) { return !registration->willCreateController(for_); });
  return result;
}

EventLogProviders ProductFeaturesRegistrator::eventLogProviders() const {
  EventLogProviders result;
  for (const auto& provider : providers()) {
    if (auto eventLog = provider->eventLog()) append(result, std::move(*eventLog));
  }
  return result;
}

}  // namespace mosaicore
