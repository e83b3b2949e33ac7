#pragma once

// The simulated back end's shield configurations: its own immutable configuration objects, and the
// state that reads answer from and writes merge into.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace koapi::simulator {

#define KOAPI_SIMULATED_MEMBER(Type, name, Name) \
  Type name() const override { return name##_; } \
  Type name##_{};
#define KOAPI_SIMULATED_CLASS(Class, Protocol, MEMBERS) \
  class Class final : public Protocol {                 \
   public:                                              \
    MEMBERS(KOAPI_SIMULATED_MEMBER)                     \
  };

// The back end's own objects: values filled in once and never changed after they were handed out, so
// they may be read on any thread.
KOAPI_SIMULATED_CLASS(SimulatedFirewallSmartConfiguration, KOAPIFirewallSmartConfigurationProtocol,
                      KOAPI_FIREWALL_SMART_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedVPNKillSwitchActivationSettings, KOAPIVPNKillSwitchActivationSettingsProtocol,
                      KOAPI_VPN_KILL_SWITCH_ACTIVATION_SETTINGS_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedFileShieldConfiguration, KOAPIFileShieldConfigurationProtocol, KOAPI_FILE_SHIELD_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedWebShieldConfiguration, KOAPIWebShieldConfigurationProtocol, KOAPI_WEB_SHIELD_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedMailShieldConfiguration, KOAPIMailShieldConfigurationProtocol, KOAPI_MAIL_SHIELD_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedRansomwareShieldConfiguration, KOAPIRansomwareShieldConfigurationProtocol,
                      KOAPI_RANSOMWARE_SHIELD_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedSecureDNSConfiguration, KOAPISecureDNSConfigurationProtocol, KOAPI_SECURE_DNS_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedShadeveilConfiguration, KOAPIShadeveilConfigurationProtocol, KOAPI_SHADEVEIL_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedSmartVPNConfiguration, KOAPISmartVPNConfigurationProtocol, KOAPI_SMART_VPN_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedFirewallConfiguration, KOAPIFirewallConfigurationProtocol, KOAPI_FIREWALL_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedUsbProtectionConfiguration, KOAPIUsbProtectionConfigurationProtocol,
                      KOAPI_USB_PROTECTION_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedIntrusionPreventionConfiguration, KOAPIIntrusionPreventionConfigurationProtocol,
                      KOAPI_INTRUSION_PREVENTION_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedRemoteAccessShieldConfiguration, KOAPIRemoteAccessShieldConfigurationProtocol,
                      KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedDownloadProtectionConfiguration, KOAPIDownloadProtectionConfigurationProtocol,
                      KOAPI_DOWNLOAD_PROTECTION_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedVPNKillSwitchConfiguration, KOAPIVPNKillSwitchConfigurationProtocol,
                      KOAPI_VPN_KILL_SWITCH_MEMBERS)
KOAPI_SIMULATED_CLASS(SimulatedShieldsConfig, KOAPIShieldsConfigProtocol, KOAPI_SHIELDS_CONFIG_MEMBERS)

#undef KOAPI_SIMULATED_CLASS
#undef KOAPI_SIMULATED_MEMBER

// The back end's copy of a shield's disable options.
class SimulatedShieldDisableOptions final : public KOAPIShieldDisableOptionsProtocol {
 public:
  SimulatedShieldDisableOptions(KOAPIShieldDisableTypes type, OptionalDate untilTime)
      : type_(type), untilTime_(untilTime) {}
  KOAPIShieldDisableTypes type() const override { return type_; }
  OptionalDate untilTime() const override { return untilTime_; }

 private:
  KOAPIShieldDisableTypes type_;
  OptionalDate untilTime_;
};

// The back end's copy of an exception entry of protocol `P`.
template <class P>
class SimulatedShieldException final : public P {
 public:
  explicit SimulatedShieldException(std::string value) : value_(std::move(value)) {}
  std::string value() const override { return value_; }

 private:
  std::string value_;
};

// A smart-VPN custom domain, as the back end keeps it (tests make their own with it too).
class SimulatedSmartVPNCustomDomain final : public KOAPISmartVPNCustomDomainProtocol {
 public:
  SimulatedSmartVPNCustomDomain(std::string domain, std::string category)
      : domain_(std::move(domain)), category_(std::move(category)) {}
  std::string domain() const override { return domain_; }
  std::string category() const override { return category_; }

 private:
  std::string domain_;
  std::string category_;
};

// A firewall rule, for posting the rules notification.
class SimulatedFirewallRule final : public KOAPIFWRuleProtocol {
 public:
  SimulatedFirewallRule(std::string name, bool allowed) : name_(std::move(name)), allowed_(allowed) {}
  std::string name() const override { return name_; }
  bool allowed() const override { return allowed_; }

 private:
  std::string name_;
  bool allowed_;
};

// The shield configurations the back end holds. Every shield starts known, switched on, with its other
// switches off and empty lists. Usable from any thread: one mutex guards the state, and the only thing
// done under it besides reading and merging is handing notifications to `post`, which must only queue
// them (so that they leave in the order of the changes).
class SimulatedShields {
 public:
  // Receives the name and the user info of one change notification.
  using Post = std::function<void(const std::string& name, foundation::UserInfo userInfo)>;

  SimulatedShields();

  // The requested shields' configurations; none for the others and for shields the back end does not
  // know (see `forget`).
  std::shared_ptr<KOAPIShieldsConfigProtocol> read(KOAPIShieldsConfigReadRequest request) const;
  // Merges every member `change` sets into the state, copying the values (the object is not kept), and
  // posts one notification per changed shield, in the container's order, with the merged configuration.
  void apply(const KOAPIShieldsConfigProtocol& change, const Post& post);

  // Adds a custom domain to the smart VPN, in place of the entry with `replacing`'s domain when given.
  // Throws `notFound` when `replacing` names no entry. Posts the smart VPN's notification.
  void addCustomDomain(const KOAPISmartVPNCustomDomainProtocol& customDomain,
                       const KOAPISmartVPNCustomDomainProtocol* replacing, const Post& post);
  // Removes the entry with the domain's name; throws `notFound` when there is none. Posts as above.
  void removeCustomDomain(const KOAPISmartVPNCustomDomainProtocol& customDomain, const Post& post);

  // The back end forgets the shields of `shields`: reads answer none for them until a write sets them.
  void forget(KOAPIShieldsConfigReadRequest shields);

 private:
  mutable std::mutex mutex_;
  SimulatedShieldsConfig state_;
};

}  // namespace koapi::simulator
