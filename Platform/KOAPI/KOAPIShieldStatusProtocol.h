#pragma once

// The status of one protection component as the back end reports it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// The state of a component. The back end may send a value outside these cases; readers must check.
enum class KOAPIShieldStates : std::int64_t {
  error = 0,
  disabled = 1,
  onboarding = 2,
  starting = 3,
  running = 4,
  stopping = 5,
  notInstalled = 6,
  notLicensed = 7,
};

// What is wrong with a component in the error state. The back end may send codes beyond these cases.
enum class KOAPIShieldErrors : std::int64_t {
  unknown = 0,
  generic = 1,
  permissionsMissing = 2,
  extensionNotLoaded = 3,
  licenseExpired = 4,
  configurationInvalid = 5,
  serviceCrashed = 6,
};

// A set-up step a component waits for. The back end may send codes beyond these cases.
enum class KOAPIShieldOnboardings : std::int64_t {
  other = 0,
  fullDiskAccess = 1,
  systemExtensionApproval = 2,
  networkProxyApproval = 3,
  kernelExtensionApproval = 4,
};

// A component's status object, read by the host on any thread.
class KOAPIShieldStatusProtocol : public virtual foundation::Object {
 public:
  virtual KOAPIShieldStates status() const = 0;
  // The errors of the component; meaningful in the error state.
  virtual std::vector<KOAPIShieldErrors> errors() const = 0;
  // The set-up steps the component waits for; meaningful in the onboarding state.
  virtual std::vector<KOAPIShieldOnboardings> onboardings() const = 0;
};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIShieldStates> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIShieldStates::error, std::int64_t{0}},
      std::pair{koapi::KOAPIShieldStates::disabled, std::int64_t{1}},
      std::pair{koapi::KOAPIShieldStates::onboarding, std::int64_t{2}},
      std::pair{koapi::KOAPIShieldStates::starting, std::int64_t{3}},
      std::pair{koapi::KOAPIShieldStates::running, std::int64_t{4}},
      std::pair{koapi::KOAPIShieldStates::stopping, std::int64_t{5}},
      std::pair{koapi::KOAPIShieldStates::notInstalled, std::int64_t{6}},
      std::pair{koapi::KOAPIShieldStates::notLicensed, std::int64_t{7}},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIShieldErrors> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIShieldErrors::unknown, std::int64_t{0}},
      std::pair{koapi::KOAPIShieldErrors::generic, std::int64_t{1}},
      std::pair{koapi::KOAPIShieldErrors::permissionsMissing, std::int64_t{2}},
      std::pair{koapi::KOAPIShieldErrors::extensionNotLoaded, std::int64_t{3}},
      std::pair{koapi::KOAPIShieldErrors::licenseExpired, std::int64_t{4}},
      std::pair{koapi::KOAPIShieldErrors::configurationInvalid, std::int64_t{5}},
      std::pair{koapi::KOAPIShieldErrors::serviceCrashed, std::int64_t{6}},
  };
};

template <>
struct foundation::EnumTraits<koapi::KOAPIShieldOnboardings> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIShieldOnboardings::other, std::int64_t{0}},
      std::pair{koapi::KOAPIShieldOnboardings::fullDiskAccess, std::int64_t{1}},
      std::pair{koapi::KOAPIShieldOnboardings::systemExtensionApproval, std::int64_t{2}},
      std::pair{koapi::KOAPIShieldOnboardings::networkProxyApproval, std::int64_t{3}},
      std::pair{koapi::KOAPIShieldOnboardings::kernelExtensionApproval, std::int64_t{4}},
  };
};
