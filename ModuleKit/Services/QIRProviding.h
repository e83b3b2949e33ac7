#pragma once

// The account-feature service and the kinds of account feature it answers about.

#include <array>
#include <cstdint>
#include <utility>

#include "ModuleKit/SharedServices.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace modulekit {

// The kinds of feature a customer's account can hold, one per product of the family. Raw values 0 to 20
// in declaration order; JSON reads and writes the raw value as one unsigned number, and a raw value of 21
// or more names no kind.
enum class QIRFeatureType : std::uint32_t {
  antivirus,
  vpn,
  diskCleaner,
  passwordVault,
  identityMonitor,
  privateBrowser,
  trackingProtection,
  driverMaintenance,
  mobileSecurity,
  webcamGuard,
  firewall,
  ransomwareGuard,
  secureDNS,
  parentalControls,
  breachMonitor,
  mailProtection,
  cloudBackup,
  performanceTuner,
  batteryOptimizer,
  secureMessaging,
  familyProtection,
};

// The service that answers which account features the customer's subscriptions include. The host
// implements it and registers it under `ServiceName::QIRProviding`. Main thread.
class QIRProviding : public virtual BackgroundServiceProtocol {};

}  // namespace modulekit

template <>
struct foundation::EnumTraits<modulekit::QIRFeatureType> {
  using E = modulekit::QIRFeatureType;
  static constexpr std::array cases{
      std::pair{E::antivirus, std::uint32_t{0}},          std::pair{E::vpn, std::uint32_t{1}},
      std::pair{E::diskCleaner, std::uint32_t{2}},        std::pair{E::passwordVault, std::uint32_t{3}},
      std::pair{E::identityMonitor, std::uint32_t{4}},    std::pair{E::privateBrowser, std::uint32_t{5}},
      std::pair{E::trackingProtection, std::uint32_t{6}}, std::pair{E::driverMaintenance, std::uint32_t{7}},
      std::pair{E::mobileSecurity, std::uint32_t{8}},     std::pair{E::webcamGuard, std::uint32_t{9}},
      std::pair{E::firewall, std::uint32_t{10}},          std::pair{E::ransomwareGuard, std::uint32_t{11}},
      std::pair{E::secureDNS, std::uint32_t{12}},         std::pair{E::parentalControls, std::uint32_t{13}},
      std::pair{E::breachMonitor, std::uint32_t{14}},     std::pair{E::mailProtection, std::uint32_t{15}},
      std::pair{E::cloudBackup, std::uint32_t{16}},       std::pair{E::performanceTuner, std::uint32_t{17}},
      std::pair{E::batteryOptimizer, std::uint32_t{18}},  std::pair{E::secureMessaging, std::uint32_t{19}},
      std::pair{E::familyProtection, std::uint32_t{20}},
  };
};
