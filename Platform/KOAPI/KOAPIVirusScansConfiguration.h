#pragma once

// The back end's virus-scan configuration: what scans look at, what happens to detections and the scan
// exceptions, kept per scope.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace koapi {

using OptionalStringList = std::optional<std::vector<std::string>>;

// Whose settings a write changes. The back end keeps one configuration per scope; what it reports is
// the effective one: each switch as the current user set it, else as set for everyone, and the
// exceptions of both.
enum class KOAPIVirusScansConfigurationScope : std::int64_t {
  // The settings of every user of the computer.
  global = 0,
  // The settings of the current user alone.
  currentUser = 1,
};

// The members, `X(Type, name, Name)` in declaration order. Switches are `foundation::Number`s holding a
// Boolean; none means "not part of this object" (in a write: no change); an empty list differs from none.
#define KOAPI_VIRUS_SCANS_MEMBERS(X)                                           \
  X(koapi::OptionalNumber, appendFileshieldExcludes, AppendFileshieldExcludes) \
  X(koapi::OptionalNumber, scanRemovableVolumes, ScanRemovableVolumes)         \
  X(koapi::OptionalNumber, scanNetworkVolumes, ScanNetworkVolumes)             \
  X(koapi::OptionalNumber, scanTimeMachine, ScanTimeMachine)                   \
  X(koapi::OptionalNumber, scanPups, ScanPups)                                 \
  X(koapi::OptionalNumber, scanTools, ScanTools)                               \
  X(koapi::OptionalNumber, scanWholeFiles, ScanWholeFiles)                     \
  X(koapi::OptionalNumber, scanArchives, ScanArchives)                         \
  X(koapi::OptionalNumber, scanDatalessFiles, ScanDatalessFiles)               \
  X(koapi::OptionalNumber, autoChest, AutoChest)                               \
  X(koapi::OptionalStringList, exceptions, Exceptions)

class KOAPIVirusScansConfigurationProtocol : public virtual foundation::Object {
 public:
#define KOAPI_DECLARE_VIRUS_SCANS_GETTER(Type, name, Name) virtual Type name() const = 0;
  KOAPI_VIRUS_SCANS_MEMBERS(KOAPI_DECLARE_VIRUS_SCANS_GETTER)
#undef KOAPI_DECLARE_VIRUS_SCANS_GETTER
};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIVirusScansConfigurationScope> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIVirusScansConfigurationScope::global, std::int64_t{0}},
      std::pair{koapi::KOAPIVirusScansConfigurationScope::currentUser, std::int64_t{1}},
  };
};
