#include "Mosaicore/Implementation/KOAPIModelWorkers/Quarantine/DetectionRestoreOptions.h"

#include <array>

namespace mosaicore {

std::span<const koapi::RuntimeProperty<DetectionRestoreOptions>> DetectionRestoreOptions::runtimeProperties() {
  using Self = DetectionRestoreOptions;
  using Path = std::optional<std::string>;
  static const std::array<koapi::RuntimeProperty<Self>, 3> properties{
      koapi::runtimeProperty<Self, Path, &Self::restoreFolderPath, &Self::setRestoreFolderPath>("restoreFolderPath"),
      koapi::runtimeProperty<Self, Path, &Self::restoreFilePath, &Self::setRestoreFilePath>("restoreFilePath"),
      // A switch travels as a number holding a Boolean.
      koapi::RuntimeProperty<Self>{
          "forceRestore", [](const Self& self) { return std::any(foundation::Number(self.forceRestore())); },
          [](Self& self, const std::any& boxed) {
            self.setForceRestore(koapi::runtime::Boxing<foundation::Number>::unbox(boxed, "forceRestore").boolValue());
          }},
  };
  return properties;
}

}  // namespace mosaicore
