/*
 * Keeps one configuration object per shield and merges partial changes into it. Member lists
 * passed to macros generate a `merged` and a `fillInitial` overload for the configuration classes,
 * and one table of rows then drives construction, reading, applying and forgetting, so these all
 * cover the same shields in the same order. A change never edits a stored configuration: it builds
 * a new object, swaps the pointer in `state_` and posts that same object, all under the mutex. The
 * custom-domain methods follow the same path but edit a single list entry instead of merging.
 */
#include "Platform/KOAPI/Simulator/SimulatedShields.h"

#include <algorithm>
#include <utility>

#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"

namespace koapi::simulator {

namespace {

// ----- Whether a member of a change is set, and the back end's copy of its value.

template <class T>
bool isSet(const std::optional<T>& value) {
  // Presence is what counts, not the value: a switch set to false or an integer set to 0 is still
  // a change to merge.
  return value.has_value();
}
template <class T>
bool isSet(const std::shared_ptr<T>& object) {
  // Null means "leave as it is", so a merge cannot clear a member held by pointer; only a new
  // object can replace it.
  return object != nullptr;
}

// Serves the exception protocols, which carry a single `value()`. Copying means the stored list
// does not depend on objects the caller owns.
template <class P>
std::shared_ptr<P> copyElement(const std::shared_ptr<P>& exception) {
  return std::make_shared<SimulatedShieldException<P>>(exception->value());
}
// For custom domains this overload wins over the template above, since a non-template function is
// preferred when both match equally well.
std::shared_ptr<KOAPISmartVPNCustomDomainProtocol> copyElement(
    const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& domain) {
  return std::make_shared<SimulatedSmartVPNCustomDomain>(domain->domain(), domain->category());
}

// The fallback for members without an overload of their own below: the new value replaces the old
// one whole.
template <class T>
void mergeMember(T& current, const T& change) {
  current = change;
}
void mergeMember(DisableOptions& current, const DisableOptions& change) {
  // Type and time are replaced together, so an earlier time does not survive a change of type.
  // `change` is not null here, because the merge macro tests `isSet` first.
  current = std::make_shared<SimulatedShieldDisableOptions>(change->type(), change->untilTime());
}
// A list in a change replaces the current list and is not appended to it, so sending an empty list
// clears it.
template <class P>
void mergeMember(ObjectList<P>& current, const ObjectList<P>& change) {
  std::vector<std::shared_ptr<P>> copied;
  copied.reserve(change->size());
  for (const auto& element : *change) {
    // Null elements are dropped: {x, null, y} is stored as two copies. `findDomain` relies on
    // this, as it dereferences every entry of the custom-domain list.
    if (element) copied.push_back(copyElement(element));
  }
  current = std::move(copied);
}
// Both fields are taken over from the change as they stand, without a test for each, so a change
// must carry the complete activation settings.
void mergeMember(std::shared_ptr<KOAPIVPNKillSwitchActivationSettingsProtocol>& current,
                 const std::shared_ptr<KOAPIVPNKillSwitchActivationSettingsProtocol>& change) {
  auto copy = std::make_shared<SimulatedVPNKillSwitchActivationSettings>();
  copy->vpnInterface_ = change->vpnInterface();
  copy->allowedDomains_ = change->allowedDomains();
  current = std::move(copy);
}
// Declared ahead because the overload below calls it, while its definition is generated further
// down together with the other `merged` functions.
std::shared_ptr<SimulatedFirewallSmartConfiguration> merged(
    const std::shared_ptr<KOAPIFirewallSmartConfigurationProtocol>& current,
    const KOAPIFirewallSmartConfigurationProtocol& change);
// The one nested object merged member by member: a firewall change that sets a single smart member
// keeps the other smart members.
void mergeMember(std::shared_ptr<KOAPIFirewallSmartConfigurationProtocol>& current,
                 const std::shared_ptr<KOAPIFirewallSmartConfigurationProtocol>& change) {
  current = merged(current, *change);
}

// The member's type picks the overloads of `isSet` and `mergeMember`, so a special overload has to
// be declared above the definitions generated below; otherwise the fallback template would be used
// without any error.
#define KOAPI_MERGE_MEMBER(Type, name, Name) \
  if (isSet(change.name())) mergeMember(result->name##_, change.name());
// A new object of the back end: `current` (or nothing) with the members `change` sets.
#define KOAPI_DEFINE_MERGED(Simulated, Protocol, MEMBERS)                                               \
  std::shared_ptr<Simulated> merged(const std::shared_ptr<Protocol>& current, const Protocol& change) { \
    auto known = std::dynamic_pointer_cast<const Simulated>(current);                                   \
    auto result = known ? std::make_shared<Simulated>(*known) : std::make_shared<Simulated>();          \
    MEMBERS(KOAPI_MERGE_MEMBER)                                                                         \
    return result;                                                                                      \
  }
// If `current` is null, the cast gives null and the result starts from an object with nothing set.
// After `forget`, a change with only `enabled` therefore yields a configuration holding just
// `enabled`, with the other members unset and not reset to their initial values.
KOAPI_DEFINE_MERGED(SimulatedFirewallSmartConfiguration, KOAPIFirewallSmartConfigurationProtocol,
                    KOAPI_FIREWALL_SMART_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedFileShieldConfiguration, KOAPIFileShieldConfigurationProtocol, KOAPI_FILE_SHIELD_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedWebShieldConfiguration, KOAPIWebShieldConfigurationProtocol, KOAPI_WEB_SHIELD_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedMailShieldConfiguration, KOAPIMailShieldConfigurationProtocol, KOAPI_MAIL_SHIELD_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedRansomwareShieldConfiguration, KOAPIRansomwareShieldConfigurationProtocol,
                    KOAPI_RANSOMWARE_SHIELD_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedSecureDNSConfiguration, KOAPISecureDNSConfigurationProtocol, KOAPI_SECURE_DNS_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedShadeveilConfiguration, KOAPIShadeveilConfigurationProtocol, KOAPI_SHADEVEIL_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedSmartVPNConfiguration, KOAPISmartVPNConfigurationProtocol, KOAPI_SMART_VPN_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedFirewallConfiguration, KOAPIFirewallConfigurationProtocol, KOAPI_FIREWALL_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedUsbProtectionConfiguration, KOAPIUsbProtectionConfigurationProtocol,
                    KOAPI_USB_PROTECTION_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedIntrusionPreventionConfiguration, KOAPIIntrusionPreventionConfigurationProtocol,
                    KOAPI_INTRUSION_PREVENTION_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedRemoteAccessShieldConfiguration, KOAPIRemoteAccessShieldConfigurationProtocol,
                    KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedDownloadProtectionConfiguration, KOAPIDownloadProtectionConfigurationProtocol,
                    KOAPI_DOWNLOAD_PROTECTION_MEMBERS)
KOAPI_DEFINE_MERGED(SimulatedVPNKillSwitchConfiguration, KOAPIVPNKillSwitchConfigurationProtocol,
                    KOAPI_VPN_KILL_SWITCH_MEMBERS)
#undef KOAPI_DEFINE_MERGED
#undef KOAPI_MERGE_MEMBER

// ----- The state a fresh back end starts with: switched on, other switches and integers 0, empty lists.

#define KOAPI_INITIAL_VALUE(Type, name, Name) initialValue(object.name##_, #name);
#define KOAPI_DEFINE_FILL_INITIAL(Simulated, MEMBERS) \
  void fillInitial(Simulated& object) { MEMBERS(KOAPI_INITIAL_VALUE) }

void initialValue(OptionalNumber& value, std::string_view name) {
  // `name` is the member's own identifier turned into text by the macro, so renaming a member
  // `enabled` would make it start at 0 instead of true.
  value = name == "enabled" ? foundation::Number(true) : foundation::Number(0);
}
template <class P>
void initialValue(ObjectList<P>& list, std::string_view) {
  // Makes the list present but empty, which readers can tell apart from an unset one.
  list.emplace();
}
void initialValue(OptionalStringSet& set, std::string_view) { set.emplace(); }
// Catches the remaining types and leaves them as the class initialised them. It also accepts a new
// member type silently, so a type that needs a starting value must get its own overload.
template <class T>
void initialValue(T&, std::string_view) {}  // disable options, dates, settings: none

// Generated apart from the rows because the smart configuration is nested in the firewall's and
// has no row. It must come before the overload below, which calls it, and that overload before the
// firewall's own fill, where the catch-all template would otherwise be chosen and leave the member
// null.
KOAPI_DEFINE_FILL_INITIAL(SimulatedFirewallSmartConfiguration, KOAPI_FIREWALL_SMART_MEMBERS)

void initialValue(std::shared_ptr<KOAPIFirewallSmartConfigurationProtocol>& smart, std::string_view) {
  // Filled through the concrete class first, since `smart` is a pointer to the protocol and does
  // not give access to the fields.
  auto fresh = std::make_shared<SimulatedFirewallSmartConfiguration>();
  fillInitial(*fresh);
  smart = std::move(fresh);
}

// The rows of the container: member, simulated class, change notification and request member.
#define KOAPI_SIMULATED_SHIELD_ROWS(R)                                                                               \
  R(webShieldConfig, SimulatedWebShieldConfiguration, KOAPI_WEB_SHIELD_MEMBERS,                                      \
    KOAPIWebShieldConfigChangedNotification, webShield)                                                              \
  R(mailShieldConfig, SimulatedMailShieldConfiguration, KOAPI_MAIL_SHIELD_MEMBERS,                                   \
    KOAPIMailShieldConfigChangedNotification, mailShield)                                                            \
  R(fileShieldConfig, SimulatedFileShieldConfiguration, KOAPI_FILE_SHIELD_MEMBERS,                                   \
    KOAPIFileShieldConfigChangedNotification, fileShield)                                                            \
  R(ransomwareShieldConfig, SimulatedRansomwareShieldConfiguration, KOAPI_RANSOMWARE_SHIELD_MEMBERS,                 \
    KOAPIRansomwareShieldConfigChangedNotification, ransomware)                                                      \
  R(secureDNSConfig, SimulatedSecureDNSConfiguration, KOAPI_SECURE_DNS_MEMBERS,                                      \
    KOAPISecureDNSConfigChangedNotification, secureDNS)                                                              \
  R(shadeveilConfig, SimulatedShadeveilConfiguration, KOAPI_SHADEVEIL_MEMBERS,                                       \
    KOAPIShadeveilConfigChangedNotification, shadeveil)                                                              \
  R(smartVPNConfig, SimulatedSmartVPNConfiguration, KOAPI_SMART_VPN_MEMBERS, KOAPISmartVPNConfigChangedNotification, \
    smartVPN)                                                                                                        \
  R(firewallConfig, SimulatedFirewallConfiguration, KOAPI_FIREWALL_MEMBERS, KOAPIFirewallConfigChangedNotification,  \
    firewall)                                                                                                        \
  R(usbProtectionConfig, SimulatedUsbProtectionConfiguration, KOAPI_USB_PROTECTION_MEMBERS,                          \
    KOAPIUsbProtectionConfigChangedNotification, usbProtection)                                                      \
  R(intrusionPreventionConfig, SimulatedIntrusionPreventionConfiguration, KOAPI_INTRUSION_PREVENTION_MEMBERS,        \
    KOAPIIntrusionPreventionConfigChangedNotification, intrusionPrevention)                                          \
  R(remoteAccessShieldConfig, SimulatedRemoteAccessShieldConfiguration, KOAPI_REMOTE_ACCESS_SHIELD_MEMBERS,          \
    KOAPIRemoteAccessShieldConfigChangedNotification, remoteAccessShield)                                            \
  R(downloadProtectionConfig, SimulatedDownloadProtectionConfiguration, KOAPI_DOWNLOAD_PROTECTION_MEMBERS,           \
    KOAPIDownloadProtectionConfigurationChangedNotification, downloadProtection)                                     \
  R(vpnKillSwitchConfig, SimulatedVPNKillSwitchConfiguration, KOAPI_VPN_KILL_SWITCH_MEMBERS,                         \
    KOAPIVPNKillSwitchConfigurationChangedNotification, vpnKillSwitch)

// Uses only two of the five columns; the others are there for the macros that read, apply and
// forget.
#define KOAPI_FILL_INITIAL_ROW(member, Simulated, MEMBERS, notification, request) \
  KOAPI_DEFINE_FILL_INITIAL(Simulated, MEMBERS)
KOAPI_SIMULATED_SHIELD_ROWS(KOAPI_FILL_INITIAL_ROW)
#undef KOAPI_FILL_INITIAL_ROW
#undef KOAPI_DEFINE_FILL_INITIAL
#undef KOAPI_INITIAL_VALUE

foundation::UserInfo configurationUserInfo(std::shared_ptr<foundation::Object> configuration) {
  // Carries the pointer and not a copy, so listeners see the very object the state holds. That
  // works because stored configurations are replaced and not edited.
  return foundation::UserInfo{{KOAPIConfigurationKey, std::move(configuration)}};
}

}  // namespace

SimulatedShields::SimulatedShields(){
// The braces give each row its own scope, so `object` can be declared again in the next one.
// Filling comes before the move, while the pointer still has the concrete type that selects the
// right `fillInitial`.
#define KOAPI_INITIAL_ROW(member, Simulated, MEMBERS, notification, request) \
  {                                                                          \
    auto object = std::make_shared<Simulated>();                             \
    fillInitial(*object);                                                    \
    state_.member##_ = std::move(object);                                    \
  }
    KOAPI_SIMULATED_SHIELD_ROWS(KOAPI_INITIAL_ROW)
#undef KOAPI_INITIAL_ROW
}

std::shared_ptr<KOAPIShieldsConfigProtocol> SimulatedShields::read(KOAPIShieldsConfigReadRequest request) const {
  auto reply = std::make_shared<SimulatedShieldsConfig>();
  // Held across all the rows, so the reply shows the shields at one moment and not halfway through
  // an `apply`.
  std::lock_guard lock(mutex_);
// The last parameter is called `shield` here because a macro parameter named `request` would also
// replace the function argument `request` in the body. The reply shares the state's objects; later
// changes swap pointers in `state_` only, so the reply stays a snapshot.
#define KOAPI_READ_ROW(member, Simulated, MEMBERS, notification, shield) \
  if (request.contains(KOAPIShieldsConfigReadRequest::shield)) reply->member##_ = state_.member##_;
  KOAPI_SIMULATED_SHIELD_ROWS(KOAPI_READ_ROW)
#undef KOAPI_READ_ROW
  return reply;
}

void SimulatedShields::apply(const KOAPIShieldsConfigProtocol& change, const Post& post) {
  std::lock_guard lock(mutex_);
// The state is updated before the post, row by row. A change with firewall and web shield parts
// posts the web shield first, as its row comes first, whatever order the caller set them in. A
// part that is present but sets nothing still posts.
#define KOAPI_APPLY_ROW(member, Simulated, MEMBERS, notification, shield) \
  if (auto changed = change.member()) {                                   \
    auto object = merged(state_.member##_, *changed);                     \
    state_.member##_ = object;                                            \
    post(std::string(notification), configurationUserInfo(object));       \
  }
  KOAPI_SIMULATED_SHIELD_ROWS(KOAPI_APPLY_ROW)
#undef KOAPI_APPLY_ROW
}

namespace {

using CustomDomains = std::vector<std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>>;

// A copy of the smart VPN's object to change, with its list of custom domains present.
std::shared_ptr<SimulatedSmartVPNConfiguration> smartVPNToChange(
    const std::shared_ptr<KOAPISmartVPNConfigurationProtocol>& current) {
  // The copy is shallow: old and new configurations share the domain entries. This holds up
  // because the methods below replace or erase pointers in their own list and do not alter an
  // entry.
  auto known = std::dynamic_pointer_cast<const SimulatedSmartVPNConfiguration>(current);
  auto object = known ? std::make_shared<SimulatedSmartVPNConfiguration>(*known)
                      : std::make_shared<SimulatedSmartVPNConfiguration>();
  // A forgotten or never filled list becomes an empty one, so callers can dereference it without a
  // check.
  if (!object->customDomains_) object->customDomains_.emplace();
  return object;
}

// The entry of `list` with the domain's name.
auto findDomain(CustomDomains& list, const std::string& domain) {
  // Compares the names exactly, including case, and gives the first match or the list's end.
  return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->domain() == domain; });
}

// Does not return, so code after a failed-lookup check can use the iterator without an else
// branch.
[[noreturn]] void noSuchDomain(const std::string& domain) {
  throw makeKOAPIError(KOAPIErrorCodes::notFound, "No custom domain " + domain);
}

}  // namespace

void SimulatedShields::addCustomDomain(const KOAPISmartVPNCustomDomainProtocol& customDomain,
                                       const KOAPISmartVPNCustomDomainProtocol* replacing, const Post& post) {
  std::lock_guard lock(mutex_);
  // Work goes on in a copy until the end, so a throw below leaves the state untouched and posts
  // nothing.
  auto object = smartVPNToChange(state_.smartVPNConfig_);
  CustomDomains& list = *object->customDomains_;
  auto entry = std::make_shared<SimulatedSmartVPNCustomDomain>(customDomain.domain(), customDomain.category());
  if (replacing != nullptr) {
    // The lookup uses the old entry's domain and the new entry takes its position: in {a, b, c},
    // replacing b with d gives {a, d, c}. The category of `replacing` plays no part.
    auto found = findDomain(list, replacing->domain());
    if (found == list.end()) noSuchDomain(replacing->domain());
    *found = std::move(entry);
  } else {
    list.push_back(std::move(entry));
  }
  // Reached only when the list was changed. If the smart VPN had been forgotten, this makes it
  // known again, with nothing but its domain list set.
  state_.smartVPNConfig_ = object;
  post(std::string(KOAPISmartVPNConfigChangedNotification), configurationUserInfo(object));
}

void SimulatedShields::removeCustomDomain(const KOAPISmartVPNCustomDomainProtocol& customDomain, const Post& post) {
  std::lock_guard lock(mutex_);
  auto object = smartVPNToChange(state_.smartVPNConfig_);
  CustomDomains& list = *object->customDomains_;
  auto found = findDomain(list, customDomain.domain());
  // Must come before the erase, since erasing the end iterator is undefined. On a forgotten smart
  // VPN the list is empty, so this throws and the shield stays forgotten.
  if (found == list.end()) noSuchDomain(customDomain.domain());
  list.erase(found);
  state_.smartVPNConfig_ = object;
  post(std::string(KOAPISmartVPNConfigChangedNotification), configurationUserInfo(object));
}

void SimulatedShields::forget(KOAPIShieldsConfigReadRequest shields) {
  std::lock_guard lock(mutex_);
// Only the state's reference is dropped, so configurations already given to readers or listeners
// live on. Nothing is posted, and callers learn of it only by reading.
#define KOAPI_FORGET_ROW(member, Simulated, MEMBERS, notification, shield) \
  if (shields.contains(KOAPIShieldsConfigReadRequest::shield)) state_.member##_ = nullptr;
  KOAPI_SIMULATED_SHIELD_ROWS(KOAPI_FORGET_ROW)
#undef KOAPI_FORGET_ROW
}

}  // namespace koapi::simulator
