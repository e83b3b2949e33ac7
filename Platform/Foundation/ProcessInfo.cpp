#include "Platform/Foundation/ProcessInfo.h"

#include <mutex>
#include <string>
#include <tuple>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

namespace {

struct VersionSetting {
  std::mutex mutex;
  OperatingSystemVersion version = ProcessInfo::kDefaultOperatingSystemVersion;
};

VersionSetting& setting() {
  static auto* instance = new VersionSetting();  // never destroyed: read by code that runs at exit
  return *instance;
}

}  // namespace

OperatingSystemVersion ProcessInfo::operatingSystemVersion() {
  auto& s = setting();
  std::lock_guard lock(s.mutex);
  return s.version;
}

void ProcessInfo::setOperatingSystemVersion(OperatingSystemVersion version) {
  if (version.majorVersion < 0 || version.minorVersion < 0 || version.patchVersion < 0) {
    fatalError("ProcessInfo::setOperatingSystemVersion: version numbers must not be negative (" +
               std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion) + "." +
               std::to_string(version.patchVersion) + ")");
  }
  auto& s = setting();
  std::lock_guard lock(s.mutex);
  s.version = version;
}

void ProcessInfo::resetOperatingSystemVersion() { setOperatingSystemVersion(kDefaultOperatingSystemVersion); }

bool ProcessInfo::isOperatingSystemAtLeastVersion(OperatingSystemVersion version) {
  auto running = operatingSystemVersion();
  return std::tie(running.majorVersion, running.minorVersion, running.patchVersion) >=
         std::tie(version.majorVersion, version.minorVersion, version.patchVersion);
}

}  // namespace foundation
