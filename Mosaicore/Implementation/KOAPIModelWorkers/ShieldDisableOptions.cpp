#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldDisableOptions.h"

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

std::span<const koapi::RuntimeProperty<ShieldDisableOptions>> ShieldDisableOptions::runtimeProperties() {
  static const koapi::RuntimeProperty<ShieldDisableOptions> properties[] = {
      {"type",
       [](const ShieldDisableOptions& self) { return std::any(foundation::Number(foundation::rawValue(self.type()))); },
       nullptr},
      koapi::runtimeReadOnlyProperty<ShieldDisableOptions, koapi::OptionalDate, &ShieldDisableOptions::untilTime>(
          "untilTime"),
  };
  return properties;
}

}  // namespace mosaicore
