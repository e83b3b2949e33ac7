#pragma once

// The product rating the back end's telemetry service sends on.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Object.h"

namespace koapi {

// A product rating the user gave, as the telemetry service receives it; the host adopts it. Read on any
// thread.
class KOAPITallyProductRatingProtocol : public virtual foundation::Object {
 public:
  virtual std::uint32_t score() const = 0;
  virtual std::optional<std::string> text() const = 0;
  virtual std::optional<std::string> origin() const = 0;
  virtual std::optional<std::string> name() const = 0;
};

}  // namespace koapi
