#pragma once

// A product feature's status item, as far as the framework reads it, and the contract of whatever
// publishes a list of them.

#include <memory>
#include <vector>

#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Whatever a placement needs, besides the item itself, to present a status item.
class ProductFeatureStatusInfoMetadata : public virtual foundation::Object {};

// One status item of a feature for the dashboard, the alerts and the detail views. The application
// implements it; the framework reads only the kind of its message. Threads as the implementation says.
class ProductFeatureStatusInfo : public virtual foundation::Object {
 public:
  // The kind of the item's message, by which items of several features are ordered and filtered.
  virtual ProductFeatureMessageInfo messageInfo() const = 0;
  // What the placement needs to present the item. Default: nothing.
  virtual std::shared_ptr<ProductFeatureStatusInfoMetadata> metadata(
      ProductFeatureStatusInfoPlacement /*forPlacement*/) const {
    return nullptr;
  }
};

using ProductFeatureStatusInfos = std::vector<std::shared_ptr<ProductFeatureStatusInfo>>;

// Publishes a list of status items. The status mergers adopt it, so that a merger can be the source of
// another. Threads as the implementation says.
class MCProductFeatureStatusInfoSource : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation() const = 0;
};

}  // namespace mosaicore
