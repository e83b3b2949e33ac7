#pragma once

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"

namespace mosaicore {

// The product-feature category a message's content category belongs to, so that the dashboard can file a
// message with the features of its kind. No content category is `supportive`, `identity` or `family`.
// Any thread.
FeatureCategories featureCategory(ipmcontent::IPMContentCategories category);

}  // namespace mosaicore
