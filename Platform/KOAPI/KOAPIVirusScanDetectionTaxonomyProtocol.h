#pragma once

// How the back end classifies a detection.

#include <cstdint>
#include <vector>

#include "Platform/Foundation/Object.h"

namespace koapi {

// A detection's taxonomy: how severe it is and which kinds of threat it belongs to. Read on any thread.
class KOAPIVirusScanDetectionTaxonomyProtocol : public virtual foundation::Object {
 public:
  virtual std::uint32_t severity() const = 0;
  virtual std::vector<std::uint32_t> types() const = 0;
};

}  // namespace koapi
