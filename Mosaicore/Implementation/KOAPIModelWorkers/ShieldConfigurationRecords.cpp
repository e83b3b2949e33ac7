/*
 * Builds, for each settings record, the table through which the back end finds its members by
 * name. The tables are generated from the member lists that also declare most of the records'
 * accessors, so a member added to a list appears in both places.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"

namespace mosaicore {

// `Self` must be defined where this expands. A member `enabled` yields an entry named "enabled"
// that pairs the getter `enabled` with the setter `setEnabled`; the trailing comma separates the
// entries.
#define MOSAICORE_RUNTIME_PROPERTY(Type, name, Name) \
  koapi::runtimeProperty<Self, Type, &Self::name, &Self::set##Name>(#name),
// The array is static because the returned span only points at it. It is built on the first call,
// and a member list must not be empty, as an array cannot have zero elements.
#define MOSAICORE_DEFINE_RUNTIME_PROPERTIES(Record, MEMBERS)                                        \
  std::span<const koapi::RuntimeProperty<ShieldsConfigurationModelWorker::Record>>                  \
  ShieldsConfigurationModelWorker::Record::runtimeProperties() {                                    \
    using Self = ShieldsConfigurationModelWorker::Record;                                           \
    static const koapi::RuntimeProperty<Self> properties[] = {MEMBERS(MOSAICORE_RUNTIME_PROPERTY)}; \
    return properties;                                                                              \
  }

// `VPNKillSwitchActivationSettings` has hand-written accessors, so a member added to its list
// needs a getter and setter in the header as well.
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(FileShieldConfig, KOAPI_FILE_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(WebShieldConfig, KOAPI_WEB_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(MailShieldConfig, KOAPI_MAIL_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(RansomwareConfiguration, KOAPI_RANSOMWARE_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(SecureDNSConfig, KOAPI_SECURE_DNS_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(ShadeveilConfig, KOAPI_SHADEVEIL_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(SmartVPNConfig, KOAPI_SMART_VPN_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(FirewallSmartConfig, KOAPI_FIREWALL_SMART_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(FirewallConfig, KOAPI_FIREWALL_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(USBProtectionConfig, KOAPI_USB_PROTECTION_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(IntrusionPreventionConfig, KOAPI_INTRUSION_PREVENTION_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(RemoteAccessShieldConfig, KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(DownloadProtectionConfig, KOAPI_DOWNLOAD_PROTECTION_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(VPNKillSwitchActivationSettings, KOAPI_VPN_KILL_SWITCH_ACTIVATION_SETTINGS_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(VPNKillSwitchConfig, KOAPI_VPN_KILL_SWITCH_MEMBERS)
MOSAICORE_DEFINE_RUNTIME_PROPERTIES(Config, KOAPI_SHIELDS_CONFIG_MEMBERS)

#undef MOSAICORE_DEFINE_RUNTIME_PROPERTIES
#undef MOSAICORE_RUNTIME_PROPERTY

}  // namespace mosaicore
