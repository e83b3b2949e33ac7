#pragma once

// Keys of the user info that comes with the back end's change notifications. The back end posts them on
// the default notification centre with no sender; the names of the notifications are declared with the
// areas that post them.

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

}  // namespace koapi
