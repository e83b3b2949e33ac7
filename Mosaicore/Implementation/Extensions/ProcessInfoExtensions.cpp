#include "Mosaicore/Implementation/Extensions/ProcessInfoExtensions.h"

#include "Mosaicore/Implementation/Extensions/StringExtensions.h"
#include "Platform/Foundation/ProcessInfo.h"

namespace mosaicore {

std::string customOperatingSystemVersionString() {
  auto version = foundation::ProcessInfo::operatingSystemVersion();
  return std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion) + "." +
         std::to_string(version.patchVersion);
}

bool osVersionCompatibleFor(std::string_view minVersion, std::string_view maxVersion) {
  return isCompatibleFor(customOperatingSystemVersionString(), minVersion, maxVersion);
}

}  // namespace mosaicore
