#pragma once

// The back end's change notifications and the keys of their user info. The back end posts them on the
// default notification centre with no sender, from a thread of its own. User info keys are strings; an
// object travels as a `std::shared_ptr<foundation::Object>` (read it back with `dynamic_pointer_cast`),
// a number or Boolean as a `foundation::Number`, text as a `std::string`. Names of areas not listed here
// are declared with those areas.

#include <string_view>

namespace koapi {

// The new configuration object of the area that changed.
inline constexpr std::string_view KOAPIConfigurationKey = "KOAPIConfigurationKey";
// The new ransomware-protection rules.
inline constexpr std::string_view KOAPIExceptionsKey = "KOAPIExceptionsKey";
// A `foundation::Number` holding a Boolean: whether the back-end services are up.
inline constexpr std::string_view KOAPIStatusKey = "KOAPIStatusKey";
// The new firewall rules.
inline constexpr std::string_view KOAPIFirewallRulesKey = "KOAPIFirewallRulesKey";
// The bundle identifier the firewall rules belong to.
inline constexpr std::string_view KOAPIFirewallBundleIdKey = "KOAPIFirewallBundleIdKey";

// ----- Shields: each carries the shield's new configuration under `KOAPIConfigurationKey`, as an object
// of that shield's configuration protocol.
inline constexpr std::string_view KOAPIFileShieldConfigChangedNotification = "KOAPIFileShieldConfigChangedNotification";
inline constexpr std::string_view KOAPIWebShieldConfigChangedNotification = "KOAPIWebShieldConfigChangedNotification";
inline constexpr std::string_view KOAPIMailShieldConfigChangedNotification = "KOAPIMailShieldConfigChangedNotification";
inline constexpr std::string_view KOAPIRansomwareShieldConfigChangedNotification =
    "KOAPIRansomwareShieldConfigChangedNotification";
inline constexpr std::string_view KOAPISecureDNSConfigChangedNotification = "KOAPISecureDNSConfigChangedNotification";
inline constexpr std::string_view KOAPIShadeveilConfigChangedNotification = "KOAPIShadeveilConfigChangedNotification";
inline constexpr std::string_view KOAPISmartVPNConfigChangedNotification = "KOAPISmartVPNConfigChangedNotification";
inline constexpr std::string_view KOAPIFirewallConfigChangedNotification = "KOAPIFirewallConfigChangedNotification";
inline constexpr std::string_view KOAPIUsbProtectionConfigChangedNotification =
    "KOAPIUsbProtectionConfigChangedNotification";
inline constexpr std::string_view KOAPIIntrusionPreventionConfigChangedNotification =
    "KOAPIIntrusionPreventionConfigChangedNotification";
inline constexpr std::string_view KOAPIRemoteAccessShieldConfigChangedNotification =
    "KOAPIRemoteAccessShieldConfigChangedNotification";
inline constexpr std::string_view KOAPIDownloadProtectionConfigurationChangedNotification =
    "KOAPIDownloadProtectionConfigurationChangedNotification";
inline constexpr std::string_view KOAPIVPNKillSwitchConfigurationChangedNotification =
    "KOAPIVPNKillSwitchConfigurationChangedNotification";

// The ransomware shield changed: its configuration under `KOAPIConfigurationKey` and/or its rules under
// `KOAPIExceptionsKey` (a `KOAPIRansomwareShieldRulesProtocol` object), each present when it changed.
// (The name is the one listed with the shields above.)

// The privacy consent changed: the new `KOAPIGDPRConfigurationProtocol` object under
// `KOAPIConfigurationKey`.
inline constexpr std::string_view KOAPIGDPRConfigChangedNotification = "KOAPIGDPRConfigChangedNotification";
// The virus-scan configuration changed: the new effective `KOAPIVirusScansConfigurationProtocol` object
// under `KOAPIConfigurationKey`.
inline constexpr std::string_view KOAPIVirusScansConfigChangedNotification = "KOAPIVirusScansConfigChangedNotification";

// The state of the back end's services changed: `KOAPIStatusKey` holds a `foundation::Number` with a
// Boolean, true when they are up (and a reader should read everything again).
inline constexpr std::string_view KOAPIServicesStatusNotification = "KOAPIServicesStatusNotification";

// The firewall's rules changed: `KOAPIFirewallRulesKey` holds the rules, a
// `std::vector<std::shared_ptr<foundation::Object>>` of `KOAPIFWRuleProtocol` objects, and
// `KOAPIFirewallBundleIdKey`, when present, the bundle identifier as a `std::string`.
inline constexpr std::string_view KOAPIFirewallRulesChangedNotificationName =
    "KOAPIFirewallRulesChangedNotificationName";

// The quarantine's content changed (objects added, deleted or restored); no user info.
inline constexpr std::string_view KOAPIChestChangedNotification = "KOAPIChestChangedNotification";

}  // namespace koapi
