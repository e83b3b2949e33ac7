#pragma once

#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"

namespace mosaicore {

// How long, in seconds, a feature's messages stay silent after one was dealt with: three days for every
// feature. Any thread.
constexpr double ipmMetadataContentSilencePeriod(ProductFeatureIdentifiers /*feature*/) { return 259200.0; }

}  // namespace mosaicore
