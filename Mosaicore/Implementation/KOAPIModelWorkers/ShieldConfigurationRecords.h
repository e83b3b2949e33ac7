#pragma once

// The records with which the host changes shield settings: one class per back-end configuration
// protocol, holding only the members to change, and `Config`, the container of one record (or back-end
// object) per shield that `ShieldsConfigurationModelWorker::setConfiguration` hands to the back end.
//
// Every member starts unset and an unset member is not part of the change. A record does no checking and no
// conversion. Each member has a getter and a setter (`enabled()`, `setEnabled(...)`) and is visible to
// the back end by name through `koapi::KOAPIRuntimeObject` ("enabled", "setEnabled:").
//
// A record is not copied by the write that takes it: the back end reads it when the write runs on the
// worker's queue, not when the promise is made. Fill it in before running the write and do not change it
// while a write is under way. A record is not synchronised; one thread at a time uses it.

#include <memory>
#include <set>
#include <span>
#include <string>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldsConfigurationModelWorker.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace mosaicore {

#define MOSAICORE_RECORD_MEMBER(Type, name, Name)            \
 public:                                                     \
  Type name() const override { return name##_; }             \
  void set##Name(Type value) { name##_ = std::move(value); } \
                                                             \
 private:                                                    \
  Type name##_{};

#define MOSAICORE_DEFINE_RECORD(Record, Protocol, MEMBERS)                      \
  class ShieldsConfigurationModelWorker::Record final                           \
      : public koapi::Protocol,                                                 \
        public koapi::RuntimeVisible<ShieldsConfigurationModelWorker::Record> { \
   public:                                                                      \
    Record() = default;                                                         \
    static std::span<const koapi::RuntimeProperty<Record>> runtimeProperties(); \
    MEMBERS(MOSAICORE_RECORD_MEMBER)                                            \
  };

MOSAICORE_DEFINE_RECORD(FileShieldConfig, KOAPIFileShieldConfigurationProtocol, KOAPI_FILE_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RECORD(WebShieldConfig, KOAPIWebShieldConfigurationProtocol, KOAPI_WEB_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RECORD(MailShieldConfig, KOAPIMailShieldConfigurationProtocol, KOAPI_MAIL_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RECORD(SecureDNSConfig, KOAPISecureDNSConfigurationProtocol, KOAPI_SECURE_DNS_MEMBERS)
MOSAICORE_DEFINE_RECORD(ShadeveilConfig, KOAPIShadeveilConfigurationProtocol, KOAPI_SHADEVEIL_MEMBERS)
MOSAICORE_DEFINE_RECORD(SmartVPNConfig, KOAPISmartVPNConfigurationProtocol, KOAPI_SMART_VPN_MEMBERS)
MOSAICORE_DEFINE_RECORD(FirewallSmartConfig, KOAPIFirewallSmartConfigurationProtocol, KOAPI_FIREWALL_SMART_MEMBERS)
MOSAICORE_DEFINE_RECORD(FirewallConfig, KOAPIFirewallConfigurationProtocol, KOAPI_FIREWALL_MEMBERS)
MOSAICORE_DEFINE_RECORD(USBProtectionConfig, KOAPIUsbProtectionConfigurationProtocol, KOAPI_USB_PROTECTION_MEMBERS)
MOSAICORE_DEFINE_RECORD(IntrusionPreventionConfig, KOAPIIntrusionPreventionConfigurationProtocol,
                        KOAPI_INTRUSION_PREVENTION_MEMBERS)
MOSAICORE_DEFINE_RECORD(RemoteAccessShieldConfig, KOAPIRemoteAccessShieldConfigurationProtocol,
                        KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RECORD(DownloadProtectionConfig, KOAPIDownloadProtectionConfigurationProtocol,
                        KOAPI_DOWNLOAD_PROTECTION_MEMBERS)
MOSAICORE_DEFINE_RECORD(VPNKillSwitchConfig, KOAPIVPNKillSwitchConfigurationProtocol, KOAPI_VPN_KILL_SWITCH_MEMBERS)
// Its members are typed by the back end's protocols: a record of this file or an object the back end
// answered may stand in each.
MOSAICORE_DEFINE_RECORD(Config, KOAPIShieldsConfigProtocol, KOAPI_SHIELDS_CONFIG_MEMBERS)

#undef MOSAICORE_DEFINE_RECORD
#undef MOSAICORE_RECORD_MEMBER

// The ransomware shield's record, open to subclasses: its getters and setters may be overridden, and the
// back end reads it through them.
class ShieldsConfigurationModelWorker::RansomwareConfiguration
    : public koapi::KOAPIRansomwareShieldConfigurationProtocol,
      public koapi::RuntimeVisible<ShieldsConfigurationModelWorker::RansomwareConfiguration> {
 public:
  RansomwareConfiguration() = default;
  // Every member unset but `enabled`, which holds `enable` (false included).
  explicit RansomwareConfiguration(bool enable) : enabled_(foundation::Number(enable)) {}

  static std::span<const koapi::RuntimeProperty<RansomwareConfiguration>> runtimeProperties();

#define MOSAICORE_OPEN_RECORD_MEMBER(Type, name, Name)               \
 public:                                                             \
  Type name() const override { return name##_; }                     \
  virtual void set##Name(Type value) { name##_ = std::move(value); } \
                                                                     \
 private:                                                            \
  Type name##_{};
  KOAPI_RANSOMWARE_SHIELD_MEMBERS(MOSAICORE_OPEN_RECORD_MEMBER)
#undef MOSAICORE_OPEN_RECORD_MEMBER
};

// The kill switch's activation settings: both members are always set.
class ShieldsConfigurationModelWorker::VPNKillSwitchActivationSettings final
    : public koapi::KOAPIVPNKillSwitchActivationSettingsProtocol,
      public koapi::RuntimeVisible<ShieldsConfigurationModelWorker::VPNKillSwitchActivationSettings> {
 public:
  VPNKillSwitchActivationSettings(std::string vpnInterface, std::set<std::string> allowedDomains)
      : vpnInterface_(std::move(vpnInterface)), allowedDomains_(std::move(allowedDomains)) {}

  static std::span<const koapi::RuntimeProperty<VPNKillSwitchActivationSettings>> runtimeProperties();

  std::string vpnInterface() const override { return vpnInterface_; }
  void setVpnInterface(std::string value) { vpnInterface_ = std::move(value); }
  std::set<std::string> allowedDomains() const override { return allowedDomains_; }
  void setAllowedDomains(std::set<std::string> value) { allowedDomains_ = std::move(value); }

 private:
  std::string vpnInterface_;
  std::set<std::string> allowedDomains_;
};

}  // namespace mosaicore
