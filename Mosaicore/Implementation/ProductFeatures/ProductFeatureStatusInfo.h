#pragma once

// A product feature's status item, as far as the framework reads it.

#include <memory>

#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Platform/Foundation/Object.h"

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
  virtual std::shared_ptr<ProductFeatureStatusInfoMetadata> metadata(ProductFeatureStatusInfoPlacement /*forPlacement*/) const {
    return nullptr;
  }
};

}  // namespace mosaicore
