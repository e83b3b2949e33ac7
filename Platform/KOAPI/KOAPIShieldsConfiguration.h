#pragma once

// The back end's shield configurations: one protocol per shield, the container of all of them
// (`KOAPIShieldsConfigProtocol`) and the set of shields a read asks for (`KOAPIShieldsConfigReadRequest`).
//
// Every member is optional: none means "not part of this object". A configuration the back end answers
// holds what it knows; a configuration the host writes holds only what is to change, and the back end
// applies the members that are set and leaves the others as they are. Switches and integers are
// `foundation::Number`s (a switch holds a Boolean), lists differ from none even when empty, and objects
// are held by the protocol they adopt.
//
// Each protocol's members are also listed once as `KOAPI_<AREA>_MEMBERS(X)`, with `X(Type, name, Name)`
// for every member in declaration order, so that the classes adopting a protocol (the host's records,
// the simulated back end's answers) are written from the same list. Objects of the back end are
// immutable and may be read on any thread; the thread rules of a host's object are the host's.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace koapi {

// The shapes of optional members, as the protocols use them.
using OptionalNumber = std::optional<foundation::Number>;
using OptionalStringSet = std::optional<std::set<std::string>>;
using OptionalDate = std::optional<foundation::Date>;
template <class P>
using ObjectList = std::optional<std::vector<std::shared_ptr<P>>>;

// How a shield is switched off. The back end's cases; it may send others.
enum class KOAPIShieldDisableTypes : std::int64_t {
  // Off until it is switched on again.
  permanently = 0,
  // Off until `untilTime`.
  untilTime = 1,
  // Off until the computer restarts.
  untilRestart = 2,
};

// How, and until when, a shield is switched off.
class KOAPIShieldDisableOptionsProtocol : public virtual foundation::Object {
 public:
  virtual KOAPIShieldDisableTypes type() const = 0;
  virtual OptionalDate untilTime() const = 0;
};
using DisableOptions = std::shared_ptr<KOAPIShieldDisableOptionsProtocol>;

// The exception entries of the shields: what a shield leaves alone. `value` is the entry's text (a path,
// an address, a domain or a host, as the shield matches it).
#define KOAPI_DECLARE_EXCEPTION_PROTOCOL(Name)     \
  class Name : public virtual foundation::Object { \
   public:                                         \
    virtual std::string value() const = 0;         \
  };
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIFileShieldExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIWebShieldExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIMailShieldExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPISecureDNSExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIUsbProtectionExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIIntrusionPreventionExceptionProtocol)
KOAPI_DECLARE_EXCEPTION_PROTOCOL(KOAPIRemoteAccessShieldExceptionProtocol)
#undef KOAPI_DECLARE_EXCEPTION_PROTOCOL

// A domain the smart VPN treats by a category of its own; two entries with the same `domain` are the
// same entry.
class KOAPISmartVPNCustomDomainProtocol : public virtual foundation::Object {
 public:
  virtual std::string domain() const = 0;
  virtual std::string category() const = 0;
};

// One firewall rule as the back end reports it.
class KOAPIFWRuleProtocol : public virtual foundation::Object {
 public:
  // What the rule applies to (an application's path or a service).
  virtual std::string name() const = 0;
  virtual bool allowed() const = 0;
};

// ----- Member lists ---------------------------------------------------------------------------------

#define KOAPI_FILE_SHIELD_MEMBERS(X)                                       \
  X(koapi::OptionalNumber, enabled, Enabled)                               \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                 \
  X(koapi::OptionalNumber, scanPups, ScanPups)                             \
  X(koapi::OptionalNumber, scanTools, ScanTools)                           \
  X(koapi::OptionalNumber, autoChestInfectedFiles, AutoChestInfectedFiles) \
  X(koapi::ObjectList<koapi::KOAPIFileShieldExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_WEB_SHIELD_MEMBERS(X)                                            \
  X(koapi::OptionalNumber, enabled, Enabled)                                   \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                     \
  X(koapi::OptionalNumber, scanIPv6, ScanIPv6)                                 \
  X(koapi::OptionalNumber, scanPups, ScanPups)                                 \
  X(koapi::OptionalNumber, scanTools, ScanTools)                               \
  X(koapi::OptionalNumber, scanDownloads, ScanDownloads)                       \
  X(koapi::OptionalNumber, scanSecuredConnections, ScanSecuredConnections)     \
  X(koapi::OptionalNumber, useHttpsProcessWhitelist, UseHttpsProcessWhitelist) \
  X(koapi::OptionalNumber, onlineScanForPhishing, OnlineScanForPhishing)       \
  X(koapi::OptionalNumber, downgradeHTTP3, DowngradeHTTP3)                     \
  X(koapi::ObjectList<koapi::KOAPIWebShieldExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_MAIL_SHIELD_MEMBERS(X)                                             \
  X(koapi::OptionalNumber, enabled, Enabled)                                     \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                       \
  X(koapi::OptionalNumber, scanIPv6, ScanIPv6)                                   \
  X(koapi::OptionalNumber, scanPups, ScanPups)                                   \
  X(koapi::OptionalNumber, scanTools, ScanTools)                                 \
  X(koapi::OptionalNumber, scanSecuredConnections, ScanSecuredConnections)       \
  X(koapi::OptionalNumber, markEmailHeaders, MarkEmailHeaders)                   \
  X(koapi::OptionalNumber, removeInfectedAttachments, RemoveInfectedAttachments) \
  X(koapi::ObjectList<koapi::KOAPIMailShieldExceptionProtocol>, exceptions, Exceptions)

// `timeoutSecs` counts seconds; the validity periods are integers of the back end's.
#define KOAPI_RANSOMWARE_SHIELD_MEMBERS(X)                                   \
  X(koapi::OptionalNumber, enabled, Enabled)                                 \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                   \
  X(koapi::OptionalNumber, timeoutSecs, TimeoutSecs)                         \
  X(koapi::OptionalNumber, allowValidityPeriod, AllowValidityPeriod)         \
  X(koapi::OptionalNumber, denyValidityPeriod, DenyValidityPeriod)           \
  X(koapi::OptionalNumber, trustSelectedSignatures, TrustSelectedSignatures) \
  X(koapi::OptionalNumber, protectAllExtensions, ProtectAllExtensions)

#define KOAPI_SECURE_DNS_MEMBERS(X)                        \
  X(koapi::OptionalNumber, enabled, Enabled)               \
  X(koapi::DisableOptions, disableOptions, DisableOptions) \
  X(koapi::ObjectList<koapi::KOAPISecureDNSExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_SHADEVEIL_MEMBERS(X)           \
  X(koapi::OptionalNumber, enabled, Enabled) \
  X(koapi::DisableOptions, disableOptions, DisableOptions)

#define KOAPI_SMART_VPN_MEMBERS(X)                                  \
  X(koapi::OptionalNumber, enabled, Enabled)                        \
  X(koapi::OptionalStringSet, connectCategories, ConnectCategories) \
  X(koapi::OptionalStringSet, remindCategories, RemindCategories)   \
  X(koapi::ObjectList<koapi::KOAPISmartVPNCustomDomainProtocol>, customDomains, CustomDomains)

#define KOAPI_FIREWALL_SMART_MEMBERS(X)                                                    \
  X(koapi::OptionalNumber, allowIncomingOnTrustedNetworks, AllowIncomingOnTrustedNetworks) \
  X(koapi::OptionalNumber, allowLocalNetworkConnections, AllowLocalNetworkConnections)     \
  X(koapi::OptionalNumber, allowTrustedApplications, AllowTrustedApplications)

// `mode`, the intervals and `reportingHitsMode` are integers of the back end's.
#define KOAPI_FIREWALL_MEMBERS(X)                                                                            \
  X(koapi::OptionalNumber, enabled, Enabled)                                                                 \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                                                   \
  X(koapi::OptionalNumber, mode, Mode)                                                                       \
  X(koapi::OptionalNumber, outgoingEnabled, OutgoingEnabled)                                                 \
  X(koapi::OptionalNumber, incomingEnabled, IncomingEnabled)                                                 \
  X(koapi::OptionalNumber, samplingInterval, SamplingInterval)                                               \
  X(koapi::OptionalNumber, detailStatsInterval, DetailStatsInterval)                                         \
  X(std::shared_ptr<koapi::KOAPIFirewallSmartConfigurationProtocol>, smartConfiguration, SmartConfiguration) \
  X(koapi::OptionalNumber, reportingHitsMode, ReportingHitsMode)                                             \
  X(koapi::OptionalDate, reportingHitsUntilTime, ReportingHitsUntilTime)

#define KOAPI_USB_PROTECTION_MEMBERS(X)                          \
  X(koapi::OptionalNumber, enabled, Enabled)                     \
  X(koapi::DisableOptions, disableOptions, DisableOptions)       \
  X(koapi::OptionalNumber, scanAutomatically, ScanAutomatically) \
  X(koapi::OptionalNumber, scanTimeMachine, ScanTimeMachine)     \
  X(koapi::OptionalNumber, scanWholeFiles, ScanWholeFiles)       \
  X(koapi::OptionalNumber, scanPups, ScanPups)                   \
  X(koapi::OptionalNumber, scanTools, ScanTools)                 \
  X(koapi::OptionalNumber, scanArchives, ScanArchives)           \
  X(koapi::ObjectList<koapi::KOAPIUsbProtectionExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_INTRUSION_PREVENTION_MEMBERS(X)              \
  X(koapi::OptionalNumber, enabled, Enabled)               \
  X(koapi::DisableOptions, disableOptions, DisableOptions) \
  X(koapi::ObjectList<koapi::KOAPIIntrusionPreventionExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS(X)                                    \
  X(koapi::OptionalNumber, enabled, Enabled)                                     \
  X(koapi::DisableOptions, disableOptions, DisableOptions)                       \
  X(koapi::OptionalNumber, ipBlockerEnabled, IpBlockerEnabled)                   \
  X(koapi::OptionalNumber, bruteForceDetectorEnabled, BruteForceDetectorEnabled) \
  X(koapi::ObjectList<koapi::KOAPIRemoteAccessShieldExceptionProtocol>, exceptions, Exceptions)

#define KOAPI_DOWNLOAD_PROTECTION_MEMBERS(X) \
  X(koapi::OptionalNumber, enabled, Enabled) \
  X(koapi::DisableOptions, disableOptions, DisableOptions)

// The two members of the kill switch's activation settings are never none.
#define KOAPI_VPN_KILL_SWITCH_ACTIVATION_SETTINGS_MEMBERS(X) \
  X(std::string, vpnInterface, VpnInterface)                 \
  X(std::set<std::string>, allowedDomains, AllowedDomains)

#define KOAPI_VPN_KILL_SWITCH_MEMBERS(X)                           \
  X(koapi::OptionalNumber, enabled, Enabled)                       \
  X(koapi::OptionalNumber, allowLocalNetworks, AllowLocalNetworks) \
  X(koapi::OptionalNumber, activated, Activated)                   \
  X(std::shared_ptr<koapi::KOAPIVPNKillSwitchActivationSettingsProtocol>, settings, Settings)

// The container's members, in its own order (web, mail, file, then the others).
#define KOAPI_SHIELDS_CONFIG_MEMBERS(X)                                                                        \
  X(std::shared_ptr<koapi::KOAPIWebShieldConfigurationProtocol>, webShieldConfig, WebShieldConfig)             \
  X(std::shared_ptr<koapi::KOAPIMailShieldConfigurationProtocol>, mailShieldConfig, MailShieldConfig)          \
  X(std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>, fileShieldConfig, FileShieldConfig)          \
  X(std::shared_ptr<koapi::KOAPIRansomwareShieldConfigurationProtocol>, ransomwareShieldConfig,                \
    RansomwareShieldConfig)                                                                                    \
  X(std::shared_ptr<koapi::KOAPISecureDNSConfigurationProtocol>, secureDNSConfig, SecureDNSConfig)             \
  X(std::shared_ptr<koapi::KOAPIShadeveilConfigurationProtocol>, shadeveilConfig, ShadeveilConfig)             \
  X(std::shared_ptr<koapi::KOAPISmartVPNConfigurationProtocol>, smartVPNConfig, SmartVPNConfig)                \
  X(std::shared_ptr<koapi::KOAPIFirewallConfigurationProtocol>, firewallConfig, FirewallConfig)                \
  X(std::shared_ptr<koapi::KOAPIUsbProtectionConfigurationProtocol>, usbProtectionConfig, UsbProtectionConfig) \
  X(std::shared_ptr<koapi::KOAPIIntrusionPreventionConfigurationProtocol>, intrusionPreventionConfig,          \
    IntrusionPreventionConfig)                                                                                 \
  X(std::shared_ptr<koapi::KOAPIRemoteAccessShieldConfigurationProtocol>, remoteAccessShieldConfig,            \
    RemoteAccessShieldConfig)                                                                                  \
  X(std::shared_ptr<koapi::KOAPIDownloadProtectionConfigurationProtocol>, downloadProtectionConfig,            \
    DownloadProtectionConfig)                                                                                  \
  X(std::shared_ptr<koapi::KOAPIVPNKillSwitchConfigurationProtocol>, vpnKillSwitchConfig, VpnKillSwitchConfig)

// ----- Protocols ------------------------------------------------------------------------------------

#define KOAPI_DECLARE_GETTER(Type, name, Name) virtual Type name() const = 0;
#define KOAPI_DECLARE_PROTOCOL(Protocol, MEMBERS)      \
  class Protocol : public virtual foundation::Object { \
   public:                                             \
    MEMBERS(KOAPI_DECLARE_GETTER)                      \
  };

KOAPI_DECLARE_PROTOCOL(KOAPIFirewallSmartConfigurationProtocol, KOAPI_FIREWALL_SMART_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIVPNKillSwitchActivationSettingsProtocol, KOAPI_VPN_KILL_SWITCH_ACTIVATION_SETTINGS_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIFileShieldConfigurationProtocol, KOAPI_FILE_SHIELD_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIWebShieldConfigurationProtocol, KOAPI_WEB_SHIELD_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIMailShieldConfigurationProtocol, KOAPI_MAIL_SHIELD_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIRansomwareShieldConfigurationProtocol, KOAPI_RANSOMWARE_SHIELD_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPISecureDNSConfigurationProtocol, KOAPI_SECURE_DNS_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIShadeveilConfigurationProtocol, KOAPI_SHADEVEIL_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPISmartVPNConfigurationProtocol, KOAPI_SMART_VPN_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIFirewallConfigurationProtocol, KOAPI_FIREWALL_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIUsbProtectionConfigurationProtocol, KOAPI_USB_PROTECTION_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIIntrusionPreventionConfigurationProtocol, KOAPI_INTRUSION_PREVENTION_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIRemoteAccessShieldConfigurationProtocol, KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIDownloadProtectionConfigurationProtocol, KOAPI_DOWNLOAD_PROTECTION_MEMBERS)
KOAPI_DECLARE_PROTOCOL(KOAPIVPNKillSwitchConfigurationProtocol, KOAPI_VPN_KILL_SWITCH_MEMBERS)
// One configuration per shield; none for a shield the object says nothing about.
KOAPI_DECLARE_PROTOCOL(KOAPIShieldsConfigProtocol, KOAPI_SHIELDS_CONFIG_MEMBERS)

#undef KOAPI_DECLARE_PROTOCOL
#undef KOAPI_DECLARE_GETTER

// The shields a read asks for: an option set with one bit per shield.
struct KOAPIShieldsConfigReadRequest {
  std::uint32_t rawValue = 0;

  static const KOAPIShieldsConfigReadRequest fileShield;
  static const KOAPIShieldsConfigReadRequest webShield;
  static const KOAPIShieldsConfigReadRequest mailShield;
  static const KOAPIShieldsConfigReadRequest ransomware;
  static const KOAPIShieldsConfigReadRequest secureDNS;
  static const KOAPIShieldsConfigReadRequest shadeveil;
  static const KOAPIShieldsConfigReadRequest smartVPN;
  static const KOAPIShieldsConfigReadRequest firewall;
  static const KOAPIShieldsConfigReadRequest usbProtection;
  static const KOAPIShieldsConfigReadRequest intrusionPrevention;
  static const KOAPIShieldsConfigReadRequest remoteAccessShield;
  static const KOAPIShieldsConfigReadRequest downloadProtection;
  static const KOAPIShieldsConfigReadRequest vpnKillSwitch;
  // Every shield.
  static const KOAPIShieldsConfigReadRequest all;

  // The superset test: every member of `other` is in this set.
  constexpr bool contains(KOAPIShieldsConfigReadRequest other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isEmpty() const { return rawValue == 0; }
  friend constexpr KOAPIShieldsConfigReadRequest operator|(KOAPIShieldsConfigReadRequest a,
                                                           KOAPIShieldsConfigReadRequest b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr KOAPIShieldsConfigReadRequest operator&(KOAPIShieldsConfigReadRequest a,
                                                           KOAPIShieldsConfigReadRequest b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(KOAPIShieldsConfigReadRequest, KOAPIShieldsConfigReadRequest) = default;
};

inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::fileShield{1u << 0};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::webShield{1u << 1};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::mailShield{1u << 2};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::ransomware{1u << 3};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::secureDNS{1u << 4};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::shadeveil{1u << 5};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::smartVPN{1u << 6};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::firewall{1u << 7};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::usbProtection{1u << 8};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::intrusionPrevention{1u << 9};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::remoteAccessShield{1u << 10};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::downloadProtection{1u << 11};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::vpnKillSwitch{1u << 12};
inline constexpr KOAPIShieldsConfigReadRequest KOAPIShieldsConfigReadRequest::all{(1u << 13) - 1};

}  // namespace koapi

template <>
struct foundation::EnumTraits<koapi::KOAPIShieldDisableTypes> {
  static constexpr std::array cases{
      std::pair{koapi::KOAPIShieldDisableTypes::permanently, std::int64_t{0}},
      std::pair{koapi::KOAPIShieldDisableTypes::untilTime, std::int64_t{1}},
      std::pair{koapi::KOAPIShieldDisableTypes::untilRestart, std::int64_t{2}},
  };
};
